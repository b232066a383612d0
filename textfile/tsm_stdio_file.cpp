#include "textfile/tsm_stdio_file.h"

#include <algorithm>
#include <cstring>

#include "platform/code_page.h"
#include "platform/file_service.h"
#include "textfile/window_reads.h"
#include "textfile/speed_ups.h"
#include "textfile/encoding_probe.h"

using orvela::textfile::TextEncoding;

IMPLEMENT_DYNAMIC(CTSMStdioFile, CFile)

namespace {

constexpr UINT kTypeBits = CFile::typeText | CFile::typeBinary;
constexpr UINT kWriteBits = CFile::modeWrite | CFile::modeReadWrite;

}  // namespace

CTSMStdioFile::CTSMStdioFile()
    : m_windowPos(0),
      m_nWindowBytes(0),
      m_readPos(0),
      m_bUnicode(FALSE),
      m_bCreateAnsi(FALSE) {
  m_window.SetSize(kWindowSize);
  m_chunk.SetSize(kInitialChunkSize);
}

CTSMStdioFile::CTSMStdioFile(BYTE* window, UINT windowBytes)
    : m_windowPos(0),
      m_nWindowBytes(0),
      m_readPos(0),
      m_bUnicode(FALSE),
      m_bCreateAnsi(FALSE) {
  m_window.Borrow(window, windowBytes);
  m_chunk.SetSize(kInitialChunkSize);
}

// The spool's threads stop (with its members) before the base class closes the file.
CTSMStdioFile::~CTSMStdioFile() = default;

void CTSMStdioFile::Close() {
  DropMapping();
  ReleaseSpool();
  CFile::Close();
}

void CTSMStdioFile::Abort() {
  DropMapping();
  ReleaseSpool();
  CFile::Abort();
}

const orvela::platform::CodePage& CTSMStdioFile::TextCodePage() const {
  return m_codePage ? *m_codePage : orvela::platform::SystemCodePage();
}

void CTSMStdioFile::DropMapping() {
  m_mapping.Unmap();
  m_bMayMap = false;
}

bool CTSMStdioFile::MapAt(ULONGLONG pos) {
  m_mapping.Unmap();
  std::uint64_t length = 0;
  int error = 0;
  if (!orvela::platform::GetFileLength(m_hFile, length, error) || pos >= length ||
      length - pos < orvela::textfile::LeastMappedBytes())
    return false;
  const std::size_t page = orvela::platform::MappingPageSize();
  const ULONGLONG start = pos / page * page;
  const std::size_t bytes = static_cast<std::size_t>(std::min<ULONGLONG>(kMappedChunkBytes, length - start));
  if (!m_mapping.Map(m_hFile, start, bytes)) {
    m_bMayMap = false;  // the file system cannot map it: the window reads it
    return false;
  }
  return true;
}

bool CTSMStdioFile::StillHolds(ULONGLONG end) const {
  std::uint64_t length = 0;
  int error = 0;
  return orvela::platform::GetFileLength(m_hFile, length, error) && length >= end;
}

void CTSMStdioFile::ReleaseSpool() {
  m_pSpool.reset();  // its thread stops first
  m_bEncodingPending = false;
  m_bSpoolMark = false;
}

BOOL CTSMStdioFile::OpenSpool(std::unique_ptr<orvela::textfile::InputSpool> spool, LPCTSTR lpszName) {
  if (m_hFile != hFileNull) Abort();
  m_readPos = 0;
  m_windowPos = 0;
  m_nWindowBytes = 0;
  m_bAdvisedSequential = false;
  m_strPiece.Empty();
  if (!spool) return FALSE;
  int error = 0;
  const int fd = orvela::platform::DuplicateFile(spool->Descriptor(), error);
  if (fd == orvela::platform::kNoFile) return FALSE;
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  m_strFileName = lpszName;
  m_pSpool = std::move(spool);
  m_bUnicode = TRUE;  // what a file too short to tell is, until the first bytes decide
  m_bEncodingPending = true;
  CFile::Seek(0, begin);
  return TRUE;
}

BOOL CTSMStdioFile::OpenToScan(const CTSMStdioFile& other, UINT nWindowBytes) {
  if (m_hFile != hFileNull) Abort();
  if (other.m_hFile == hFileNull || other.m_pSpool || nWindowBytes < 64 || nWindowBytes % 64 != 0) return FALSE;
  int error = 0;
  const int fd = orvela::platform::DuplicateFile(other.m_hFile, error);
  if (fd == orvela::platform::kNoFile) return FALSE;
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  m_strFileName = other.m_strFileName;
  m_bUnicode = other.m_bUnicode;
  m_codePage = other.TextCodePage();
  m_readPos = 0;
  m_windowPos = 0;
  m_nWindowBytes = 0;
  m_bReadFailed = FALSE;
  m_bAdvisedSequential = false;
  m_strPiece.Empty();
  m_window.SetSize(nWindowBytes);
  CFile::Seek(0, begin);
  return TRUE;
}

BOOL CTSMStdioFile::IsInputArriving() const { return m_pSpool && !m_pSpool->Stopped() ? TRUE : FALSE; }

BOOL CTSMStdioFile::WaitForInput(ULONGLONG pos, std::chrono::steady_clock::time_point deadline) const {
  return m_pSpool && m_pSpool->WaitBeyond(pos, deadline) ? TRUE : FALSE;
}

void CTSMStdioFile::StopInput() {
  if (m_pSpool) m_pSpool->Stop();
}

void CTSMStdioFile::PrepareSpoolRead() {
  if (!m_pSpool) return;
  if (m_bEncodingPending) {
    const ULONGLONG visible = m_pSpool->VisibleEnd();
    // Visible bytes are at least two, or all there will ever be.
    if (visible == 0 && !m_pSpool->Stopped()) return;
    BYTE first[2] = {0, 0};
    int error = 0;
    const std::size_t got = orvela::platform::ReadFileAt(m_hFile, first, visible < 2 ? visible : 2, 0, error);
    const orvela::textfile::EncodingProbe probe = orvela::textfile::RecogniseEncoding(first, got);
    m_bUnicode = probe.unicode ? TRUE : FALSE;
    m_bSpoolMark = probe.mark;
    m_bEncodingPending = false;
    m_nWindowBytes = 0;  // nothing read so far was read as text
  }
  if (m_bSpoolMark && m_readPos < 2) MoveReadPosition(2);
}

TextEncoding CTSMStdioFile::Encoding() const {
  if (m_bUnicode) return TextEncoding::utf16le;
  return TextCodePage().IsUtf8() ? TextEncoding::utf8 : TextEncoding::singleByte;
}

BOOL CTSMStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // An object opened again lets go of the first file (and its lock) before
  // the probe looks at the new one.
  if (m_hFile != hFileNull) Abort();
  m_readPos = 0;
  m_windowPos = 0;
  m_nWindowBytes = 0;
  m_bReadFailed = FALSE;
  m_bAdvisedSequential = false;
  nOpenFlags &= ~static_cast<UINT>(typeText);
  m_strPiece.Empty();
  // 8-bit text is read and written in the code page in force when the file
  // opens, not looked up again on every read.
  m_codePage = orvela::platform::SystemCodePage();

  if (lpszFileName) {
    std::uint32_t attributes = 0;
    if (orvela::platform::LookUpPath(CString(lpszFileName).ToUtf8(), attributes) &&
        (attributes & orvela::platform::kAttributeDirectory) == 0 && (nOpenFlags & modeNoTruncate))
      return OpenAndProbe(lpszFileName, nOpenFlags, pError);
  }
  if ((nOpenFlags & kWriteBits) && (nOpenFlags & modeCreate))
    return OpenToCreate(lpszFileName, nOpenFlags, pError);
  return OpenAndProbe(lpszFileName, nOpenFlags, pError);
}

BOOL CTSMStdioFile::OpenAndProbe(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // The probe opens the file for reading only, so that it never creates
  // writing conflicts of its own.
  BOOL bMark = FALSE;
  {
    CFile probe;
    if (!probe.Open(lpszFileName, nOpenFlags & ~(kWriteBits | typeText), pError)) return FALSE;
    BYTE first[2] = {0, 0};
    UINT got = 0;
    try {
      got = probe.Read(first, 2);
    } catch (const CFileException& e) {
      // A file that opens but cannot be read (EIO from /proc/self/mem, a
      // sysfs attribute) is no file to show.
      if (pError) *pError = e;
      return FALSE;
    }
    const orvela::textfile::EncodingProbe found = orvela::textfile::RecogniseEncoding(first, got);
    m_bUnicode = found.unicode ? TRUE : FALSE;
    bMark = found.mark ? TRUE : FALSE;
    probe.Close();
  }
  BOOL opened = CFile::Open(lpszFileName, (nOpenFlags & ~kTypeBits) | typeBinary, pError);
  if (opened) Seek(bMark ? 2 : 0, begin);
  m_bMayMap = opened && (nOpenFlags & kWriteBits) == 0;
  return opened;
}

BOOL CTSMStdioFile::OpenToCreate(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  m_bUnicode = m_bCreateAnsi ? FALSE : TRUE;
  if (m_bUnicode) nOpenFlags = (nOpenFlags & ~kTypeBits) | typeBinary;
  BOOL opened = CFile::Open(lpszFileName, nOpenFlags, pError);
  if (opened && m_bUnicode) {
    static const BYTE kMark[2] = {0xFF, 0xFE};
    CFile::Write(kMark, 2);
  }
  return opened;
}

ULONGLONG CTSMStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
  m_readPos = CFile::Seek(lOff, nFrom);
  // A file cut short while it is open would still be served the window's old
  // bytes: a window that reaches beyond the file's end now is dropped.
  if (m_nWindowBytes != 0 && m_windowPos + m_nWindowBytes > CFile::GetLength()) m_nWindowBytes = 0;
  return m_readPos;
}

void CTSMStdioFile::MoveReadPosition(ULONGLONG pos) {
  m_readPos = CFile::Seek(static_cast<LONGLONG>(pos), begin);
}

ULONGLONG CTSMStdioFile::GetReadPosition() const { return m_readPos; }

UINT CTSMStdioFile::Read(void* lpBuf, UINT nCount) {
  return static_cast<UINT>(ReadBytes(static_cast<BYTE*>(lpBuf), nCount));
}

std::size_t CTSMStdioFile::ReadBytes(BYTE* dest, std::size_t count) {
  if (count == 0) return 0;  // nothing to deliver, so nothing to fetch
  const ULONGLONG windowSize = static_cast<ULONGLONG>(m_window.GetSize());
  if (count > windowSize) {
    // Larger than the window: straight from the file, and the window is dropped.
    CFile::Seek(static_cast<LONGLONG>(m_readPos), begin);
    std::size_t r = 0;
    while (r < count) {
      UINT ask = static_cast<UINT>(std::min<std::size_t>(count - r, 1u << 30));
      UINT got = ReadFromFile(dest + r, ask);
      r += got;
      if (got < ask) break;
    }
    if (r == 0) return 0;
    m_readPos += r;
    m_nWindowBytes = 0;
    m_windowPos = 0;
    return r;
  }
  if (m_nWindowBytes == 0 || m_readPos + count > m_windowPos + m_nWindowBytes) {
    if (!FillWindow()) return 0;
  }
  if (m_readPos < m_windowPos) {
    if (!FillWindow()) return 0;
  }
  const ULONGLONG offset = m_readPos - m_windowPos;
  const std::size_t k = static_cast<std::size_t>(
      std::min<ULONGLONG>(count, static_cast<ULONGLONG>(m_nWindowBytes) - offset));
  std::memcpy(dest, m_window.GetData() + offset, k);
  m_readPos += k;
  return k;
}

UINT CTSMStdioFile::ReadFromFile(BYTE* dest, UINT count) {
  if (m_pSpool) {
    // A spool ends, for now, where its visible bytes do.
    const ULONGLONG visible = m_bEncodingPending ? 0 : m_pSpool->VisibleEnd();
    const ULONGLONG at = CFile::GetPosition();
    if (at >= visible) return 0;
    if (visible - at < count) count = static_cast<UINT>(visible - at);
  }
  try {
    return CFile::Read(dest, count);
  } catch (const CFileException&) {
    // What was read before the error is dropped with it: the bytes there
    // read as the end of the data, and the next read tries the file again.
    m_bReadFailed = TRUE;
    return 0;
  }
}

BOOL CTSMStdioFile::ReadFailed() const { return m_bReadFailed; }

BOOL CTSMStdioFile::FillWindow() { return FillWindowAt(GetReadPosition()); }

BOOL CTSMStdioFile::FillWindowAt(ULONGLONG pos) {
  ULONGLONG start = pos;
  // Measuring lines (or searching) reads the file window after window, each
  // with one call on this thread, so that the scan finds the bytes in this
  // processor's cache. The system is told once that the file is read in
  // order, and the window starts a little before pos where the system copies
  // into it fastest. Not for a spool, whose end moves and whose reads stop
  // there.
  if (m_bSkipping && !m_pSpool && orvela::textfile::AdviseSequentialOn()) {
    if (!m_bAdvisedSequential) {
      orvela::textfile::AdviseSequentialReading(m_hFile);
      m_bAdvisedSequential = true;
    }
    start = orvela::textfile::AlignedWindowStart(pos, m_window.GetData(), m_bUnicode != FALSE);
  }
  m_windowPos = start;
  CFile::Seek(static_cast<LONGLONG>(start), begin);
  const UINT size = static_cast<UINT>(m_window.GetSize());
  m_nWindowBytes = ReadFromFile(m_window.GetData(), size);
  // The bytes before pos are the file's too, but pos itself may lie beyond
  // the end.
  return pos < m_windowPos + m_nWindowBytes ? TRUE : FALSE;
}

BOOL CTSMStdioFile::TakePiece(UINT nMax, TakenPiece& piece) {
  if (nMax == 0) return FALSE;
  PrepareSpoolRead();
  const TextEncoding encoding = Encoding();
  const auto& codePage = TextCodePage();
  const std::size_t cs = orvela::textfile::CharSize(encoding);
  const ULONGLONG start = GetReadPosition();

  const long long wanted = static_cast<long long>(nMax) * static_cast<long long>(cs);
  if (wanted > m_chunk.GetSize()) m_chunk.SetSize(wanted);
  BYTE* bytes = m_chunk.GetData();
  const std::size_t ask = static_cast<std::size_t>(nMax - 1) * cs;
  std::size_t b = ReadBytes(bytes, ask);
  if (b == 0) return FALSE;

  orvela::textfile::PieceBounds bounds =
      orvela::textfile::FindPieceBounds(bytes, b, encoding, b < ask, codePage);
  if (bounds.wholeCharacterBytes != 0) {
    // The request held only the start of one character: the piece is that
    // character, when it fits, so that reading always moves on. m_chunk never
    // holds less than kInitialChunkSize bytes, room for any sequence.
    b += ReadBytes(bytes + b, bounds.wholeCharacterBytes - b);
    bounds = orvela::textfile::FirstCharacterBounds(bytes, b);
    if (orvela::textfile::PieceTextLength(bytes, bounds.textBytes, encoding, codePage) > nMax - 1) {
      MoveReadPosition(start);
      return FALSE;
    }
  }
  if (bounds.consumed != b) MoveReadPosition(start + bounds.consumed);
  piece.textBytes = bounds.textBytes;
  piece.lineEnded = bounds.lineEnded ? TRUE : FALSE;
  return TRUE;
}

BOOL CTSMStdioFile::ReadLinePiece(UINT nMax, BOOL& bLineEnded) {
  if (nMax == 0) return FALSE;
  PrepareSpoolRead();
  bLineEnded = FALSE;
  TakenPiece piece;
  if (!TakePiece(nMax, piece)) return FALSE;
  orvela::textfile::ConvertPieceText(m_chunk.GetData(), piece.textBytes, Encoding(),
                                     TextCodePage(), m_strPiece);
  bLineEnded = piece.lineEnded;
  return TRUE;
}

LPTSTR CTSMStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
  UINT length = 0;
  return ReadString(lpsz, nMax, length);
}

LPTSTR CTSMStdioFile::ReadString(LPTSTR lpsz, UINT nMax, UINT& nLength) {
  nLength = 0;
  if (nMax == 0) return nullptr;
  lpsz[0] = 0;
  return GatherLine(nMax, lpsz, nLength) ? lpsz : nullptr;
}

BOOL CTSMStdioFile::GatherLine(UINT nMax, LPTSTR lpsz, UINT& nLength) {
  PrepareSpoolRead();
  const TextEncoding encoding = Encoding();
  const auto& codePage = TextCodePage();
  UINT length = 0;
  UINT remaining = nMax;
  nLength = 0;
  for (;;) {
    // m_chunk's size in bytes bounds the characters asked of one piece.
    const UINT ask = static_cast<UINT>(std::min<long long>(remaining, m_chunk.GetSize()));
    TakenPiece piece;
    if (!TakePiece(ask, piece)) {
      nLength = length;
      return remaining == nMax ? FALSE : TRUE;
    }
    UINT n = 0;
    if (lpsz) {
      orvela::textfile::ConvertPieceText(m_chunk.GetData(), piece.textBytes, encoding, codePage,
                                         m_strPiece);
      n = static_cast<UINT>(m_strPiece.GetLength());
      std::memcpy(lpsz + length, m_strPiece.GetString(), n * sizeof(char16_t));
      lpsz[length + n] = 0;
    } else {
      n = static_cast<UINT>(
          orvela::textfile::PieceTextLength(m_chunk.GetData(), piece.textBytes, encoding, codePage));
    }
    length += n;
    remaining -= n;
    if (piece.lineEnded) {
      nLength = length;
      return TRUE;
    }
  }
}

BOOL CTSMStdioFile::ReadString(CString& rString) {
  rString.Empty();
  PrepareSpoolRead();
  const long long cs = static_cast<long long>(orvela::textfile::CharSize(Encoding()));
  for (;;) {
    BOOL ended = FALSE;
    if (!ReadLinePiece(static_cast<UINT>(m_chunk.GetSize() / cs), ended)) break;
    rString += m_strPiece;
    if (ended) return TRUE;
  }
  return rString.IsEmpty() ? FALSE : TRUE;
}

void CTSMStdioFile::WriteString(LPCTSTR lpsz) {
  if (!lpsz) return;
  CString pending;
  for (const char16_t* p = lpsz; *p; ++p) {
    if (*p != u'\n' && *p != u'\r') {
      pending += *p;
      continue;
    }
    pending += u"\r\n";
    WriteText(pending);
    pending.Empty();
  }
  if (!pending.IsEmpty()) WriteText(pending);
}

void CTSMStdioFile::WriteText(const CString& text) {
  if (m_bUnicode) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
    for (char16_t u : text.view()) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
  } else {
    std::string bytes = TextCodePage().FromUnicode(text.view());
    CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
  }
}
