// CFile: a binary file with the classic open flags, and CFileException, which
// the file operations throw (by value) when the system reports an error.
#pragma once
#include "framework/afx_types.h"
#include "framework/exception.h"
#include "framework/object.h"
#include "framework/string.h"

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

  // The cause for an errno value.
  static int OsErrorToException(LONG lOsError);
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

  int m_cause;
  LONG m_lOsError;  // the errno value, -1 when there is none
  CString m_strFileName;
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
  enum BufferCommand : UINT { bufferRead, bufferWrite, bufferCommit, bufferCheck };
  static constexpr int hFileNull = -1;

  CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // Closes the file if it is open and close-on-delete is set; errors are ignored.
  ~CFile() override;

  virtual ULONGLONG GetPosition() const;
  virtual CString GetFileName() const;   // the last component of the path
  virtual CString GetFileTitle() const;  // the file name without its extension
  virtual CString GetFilePath() const;   // the full path
  virtual void SetFilePath(LPCTSTR lpszNewName);

  // Returns FALSE on failure and, when pError is given, fills it in. The
  // access comes from the low two bits; sharing becomes advisory locks: an
  // open with write access takes an exclusive lock, one that denies writing a
  // shared lock. modeCreate creates a missing file and, with write access and
  // without modeNoTruncate, empties an existing one. Only regular files open.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

  // The file's position is the object's own: seeking costs no system call,
  // and reads and writes happen at it.
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual ULONGLONG GetLength() const;
  // Returns the number of bytes read, fewer than asked only at the end of the file.
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual void Abort();  // closes without reporting errors
  virtual void Flush();
  virtual void Close();
  // Files have no buffer of their own: always 0.
  virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                            void** ppBufMax = nullptr);

  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }

  int m_hFile;
  BOOL m_bCloseOnDelete;
  CString m_strFileName;

 protected:
  [[noreturn]] void ThrowError(LONG lOsError) const;

 private:
  ULONGLONG m_nPosition = 0;
};
