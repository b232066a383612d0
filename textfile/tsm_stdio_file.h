// CTSMStdioFile: a text file read and written line by line, in UTF-16
// little-endian or in the system's 8-bit code page, through a read window of
// its own and with a logical read position that can be stored and sought back
// to: for any p that GetReadPosition() returned before a ReadString call,
// Seek(p, CFile::begin) makes the same call return the same text again.
#pragma once
#include <chrono>
#include <memory>
#include <optional>

#include "framework/array.h"
#include "framework/file.h"
#include "framework/string.h"
#include "platform/code_page.h"
#include "platform/mapped_reading.h"
#include "textfile/input_spool.h"
#include "textfile/piece_rules.h"
#include "textfile/read_window.h"

class CTSMStdioFile : public CFile {
  DECLARE_DYNAMIC(CTSMStdioFile)
 public:
  // The read window. It is a cache only: its size changes no result.
  static constexpr UINT kWindowSize = 64 * 1024;
  // m_chunk's size after construction; it grows on demand and never shrinks.
  static constexpr UINT kInitialChunkSize = 128;

  CTSMStdioFile();
  // Reads through a window in storage of windowBytes zeroed bytes that the
  // caller keeps until the file is gone (see OpenToScan).
  CTSMStdioFile(BYTE* window, UINT windowBytes);
  ~CTSMStdioFile() override;

  // Opens the file and recognises its encoding: FF FE (skipped) or a 00 among
  // the first two bytes, or fewer than two bytes, mean UTF-16; else 8-bit
  // text. With write access and modeCreate, and unless an existing file is
  // opened with modeNoTruncate, creates the file instead (see m_bCreateAnsi).
  BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
  // Shows what the spool receives, as a file that grows: the encoding is
  // recognised once its first bytes have arrived (until then it reads as
  // empty), and a read that would start inside a mark starts behind it.
  // lpszName becomes the file's name. Takes the spool over.
  BOOL OpenSpool(std::unique_ptr<orvela::textfile::InputSpool> spool, LPCTSTR lpszName);
  // Reads the regular file that other has open, through a descriptor of its
  // own, with other's encoding and code page: for a thread that measures
  // lines of the same file beside the viewer's. Its read window holds
  // nWindowBytes (a multiple of 64): the storage it was constructed with when
  // that has the size. FALSE for a spool or a file that is not open.
  BOOL OpenToScan(const CTSMStdioFile& other, UINT nWindowBytes);
  // Moves the read position to pos, where another reader of the same file
  // found that lines end (a worker measuring them), without asking the file
  // for its length again as Seek does; the window stays as it is.
  void MoveToMeasured(ULONGLONG pos) { MoveReadPosition(pos); }
  // The spool behind the file, or null for a file opened by name.
  const orvela::textfile::InputSpool* Spool() const { return m_pSpool.get(); }
  // TRUE while the file is a spool whose input may still bring more.
  BOOL IsInputArriving() const;
  // With a spool: waits until there is more to read beyond pos, reading
  // stops, or the deadline passes; TRUE when there is more.
  BOOL WaitForInput(ULONGLONG pos, std::chrono::steady_clock::time_point deadline) const;
  // With a spool: reads no more of the input; what arrived stays.
  void StopInput();

  // Sets the read position to where the base file's seek lands; the window
  // stays valid, unless the file has become shorter than the bytes it holds.
  ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
  void Close() override;
  void Abort() override;
  // Delivers bytes from the read position; 0 at the end of the file. A read
  // that the system fails (EIO) throws nothing here: it delivers 0, as at the
  // end of the file, and ReadFailed() tells it; the next read tries the file
  // again. The line reads below meet a failure the same way.
  UINT Read(void* lpBuf, UINT nCount) override;
  // Whether a read has failed since Open; a file that cannot be read at all
  // fails Open instead.
  BOOL ReadFailed() const;

  // Writes the text, each CR and each LF as CR LF, at the base file's position.
  virtual void WriteString(LPCTSTR lpsz);
  // The whole line, any length: FALSE at the end of the file with nothing read.
  virtual BOOL ReadString(CString& rString);
  // At most nMax - 1 characters of the line; a longer line comes back in
  // pieces, one per call. Null at the end of the file.
  virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
  // The same, with the length of the text: a NUL is a character of the line,
  // so the text need not end at its first NUL. nLength is 0 on null.
  LPTSTR ReadString(LPTSTR lpsz, UINT nMax, UINT& nLength);
  virtual ULONGLONG GetReadPosition() const;

  // Moves on exactly as ReadString(buffer, nMax) would: to the same read
  // position, with the same growth of m_chunk, TRUE where ReadString gives the
  // buffer and FALSE where it gives null. The text is neither converted nor
  // copied, and m_strPiece keeps what it held. Ordinary lines are measured by
  // a vector search straight in the read window; the rest go through the
  // piece rules one piece at a time, as ReadString itself does.
  BOOL SkipLine(UINT nMax);

  struct SkippedLines {
    UINT nLines;              // lines delivered, their start positions stored
    BOOL bEndOfFile;          // the last SkipLine found the end of the file
    ULONGLONG endOfFilePos;   // with bEndOfFile: the read position before that call
  };
  // SkipLine(nMax) in a loop: stores the read position before each line that
  // is delivered into pPositions, and stops at the end of the file, after
  // nCapacity lines, or after the line that takes the read position
  // nByteBudget bytes or more beyond where the call began. Entries past the
  // ones delivered, up to nCapacity, may be overwritten.
  SkippedLines SkipLines(UINT nMax, ULONGLONG* pPositions, UINT nCapacity, ULONGLONG nByteBudget);

  // The file's bytes from pos on, as the read window holds them (filled there
  // when it lacks them): at least minBytes unless the file ends first, and
  // null at the end. For searches that look at the bytes themselves; going
  // on from one window to the next reads the following ones ahead, as
  // SkipLines does. The read position does not move.
  const BYTE* ScanBytesAt(ULONGLONG pos, std::size_t minBytes, std::size_t& available);
  // How the file's bytes form characters, as Open recognised it.
  orvela::textfile::TextEncoding Encoding() const;
  // The code page of 8-bit text, fixed when the file was opened.
  const orvela::platform::CodePage& TextCodePage() const;

  // One piece of a line of fewer than nMax characters, into m_strPiece.
  // FALSE when nMax is 0 or nothing could be read; bLineEnded tells whether
  // the piece's LF was reached.
  BOOL ReadLinePiece(UINT nMax, BOOL& bLineEnded);

  // The members the tests and the fast path look at, in declaration order.
  ULONGLONG m_windowPos;         // file position of m_window[0]
  orvela::textfile::ReadWindow m_window;  // the read window, kWindowSize bytes (OpenToScan: as asked)
  DWORD m_nWindowBytes;          // valid bytes in m_window; 0: empty
  ULONGLONG m_readPos;           // the logical read position
  CString m_strPiece;            // the last piece ReadLinePiece produced
  CArray<BYTE, BYTE> m_chunk;    // raw bytes of the piece being read
  BOOL m_bUnicode;               // TRUE: UTF-16 little-endian
  BOOL m_bCreateAnsi;            // a file that Open creates: TRUE 8-bit, FALSE UTF-16

 private:
  // While SkipLines runs, the file is read from start to end; see FillWindowAt.
  bool m_bSkipping = false;
  bool m_bAdvisedSequential = false;  // the system was told so, for this descriptor
  BOOL m_bReadFailed = FALSE;
  std::optional<orvela::platform::CodePage> m_codePage;
  // SkipLines measures the lines of a regular file opened by name for
  // reading in place, in a mapping of part of it, instead of copying it into
  // the window; after a fault there (the file was cut short) the window
  // alone reads it until it is opened again.
  orvela::platform::FileMapping m_mapping;
  bool m_bMayMap = false;
  // Larger parts only add to the resident pages: the system maps and unmaps
  // each page of the cache alike, and that, not the calls, is the cost.
  static constexpr std::size_t kMappedChunkBytes = 16u << 20;

  // The base file's read, with a failure taken as the end of the data.
  UINT ReadFromFile(BYTE* dest, UINT count);
  std::unique_ptr<orvela::textfile::InputSpool> m_pSpool;
  bool m_bEncodingPending = false;  // a spool whose first bytes have not arrived
  bool m_bSpoolMark = false;        // the spool's text starts behind FF FE

  // With a spool: settles the encoding once the first bytes are there, and
  // moves a read position inside the mark behind it.
  void PrepareSpoolRead();
  void ReleaseSpool();

  struct TakenPiece {
    std::size_t textBytes = 0;  // at the start of m_chunk
    BOOL lineEnded = FALSE;
  };

  // Takes one piece of fewer than nMax characters: sizes the request and
  // m_chunk, reads, decides where the piece ends and leaves the read position
  // just after it. The piece's bytes stay at the start of m_chunk.
  BOOL TakePiece(UINT nMax, TakenPiece& piece);
  // The buffer form of ReadString: the line's text into lpsz, or with lpsz
  // null only its measure, and its length into nLength. FALSE where
  // ReadString gives null.
  BOOL GatherLine(UINT nMax, LPTSTR lpsz, UINT& nLength);
  // Whether lines of fewer than nMax characters can be settled by a search
  // at all: m_chunk will not grow, and the code page's LF and CR are bytes
  // of their own.
  bool SearchCanDecide(UINT nMax, orvela::textfile::TextEncoding encoding) const;
  // SkipLines for the lines that lie wholly in the read window and that a
  // search settles, block by block of 64 bytes; returns at the first line
  // that needs SkipLine, leaving the read position at its start.
  UINT SkipLinesInWindow(UINT nMax, ULONGLONG* pPositions, UINT nRoom, ULONGLONG budgetEnd);
  // The same in the mapping, from the read position, mapping the part of
  // the file there first; under the fault guard. 0, with nothing changed,
  // where the file is not mapped, where the first line needs SkipLine, or
  // where the scan met a file cut short (which ends the mapping).
  UINT SkipLinesMapped(UINT nMax, ULONGLONG* pPositions, UINT nRoom, ULONGLONG budgetEnd);
  // Maps the file from the page of pos on, kMappedChunkBytes or up to its
  // end; false where it is too short there or cannot be mapped.
  bool MapAt(ULONGLONG pos);
  // Whether the file still holds its bytes up to end.
  bool StillHolds(ULONGLONG end) const;
  void DropMapping();
  // SkipLine without the piece rules, for the lines a search can settle:
  // false, with nothing changed, when the line needs the piece rules.
  bool SkipLineBySearch(UINT nMax, BOOL& bDelivered);
  // The window's bytes from pos on, filling it there when pos lies outside;
  // at least minBytes of them unless the file ends first. Null at the end.
  const BYTE* WindowBytesAt(ULONGLONG pos, std::size_t minBytes, std::size_t& available);
  std::size_t ReadBytes(BYTE* dest, std::size_t count);
  BOOL FillWindow();
  // The read position moved within what the window describes, as reading
  // does, without looking at the file again.
  void MoveReadPosition(ULONGLONG pos);
  BOOL FillWindowAt(ULONGLONG pos);
  BOOL OpenAndProbe(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
  BOOL OpenToCreate(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
  void WriteText(const CString& text);
};
