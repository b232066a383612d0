/*
 * Opens, reads, writes and closes files through the platform's file service, and turns its errno
 * values into exceptions. The object keeps its own position, which Seek sets without moving
 * anything in the system and which each Read and Write passes on explicitly. Open alone reports
 * failure by its result; the other operations throw, mostly through ThrowError, which adds the
 * file name. A closed file is one whose handle is hFileNull.
 */
#include "framework/file.h"

#include <cerrno>
#include <climits>

#include "platform/file_service.h"

namespace fs = orvela::platform;

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)

int CFileException::OsErrorToException(LONG e) {
  // Several errno values share one cause, so the exception also carries the original number for
  // callers that need the difference.
  switch (e) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENODEV:
    case ETXTBSY: return accessDenied;
    case EBADF: return invalidFile;
    case EAGAIN: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  throw CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::~CFile() {
  // Abort rather than Close, because Close can throw and a destructor must not.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

void CFile::ThrowError(LONG lOsError) const { CFileException::ThrowOsError(lOsError, m_strFileName); }

ULONGLONG CFile::GetPosition() const {
  if (m_hFile == hFileNull) ThrowError(EBADF);
  return m_nPosition;
}

CString CFile::GetFileName() const {
  int slash = m_strFileName.ReverseFind(u'/');
  // Without a slash the index is -1, so Mid starts at 0 and gives the whole name.
  return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  // The dot must follow at least one character: "notes.tar.gz" gives "notes.tar", while ".profile"
  // stays whole.
  return dot > 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_hFile != hFileNull) Abort();  // a second open must not leak the first one and its lock
  m_nPosition = 0;
  auto fail = [&](LONG e) {
    if (pError) {
      pError->m_cause = CFileException::OsErrorToException(e);
      pError->m_lOsError = e;
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  };
  if (!lpszFileName || !*lpszFileName) return fail(ENOENT);

  fs::FileOpenRequest request;
  // The two low bits can also hold 3, which is no access mode and fails with EINVAL.
  switch (nOpenFlags & 3) {
    case modeRead: request.access = fs::FileAccess::read; break;
    case modeWrite: request.access = fs::FileAccess::write; break;
    case modeReadWrite: request.access = fs::FileAccess::readWrite; break;
    default: return fail(EINVAL);
  }
  // shareCompat is 0, so a plain modeRead without sharing bits counts as denying writers and takes
  // the shared lock. With modeRead and shareDenyNone no lock is set here.
  UINT share = nOpenFlags & 0x70;
  bool deniesWriting = share == shareCompat || share == shareExclusive || share == shareDenyWrite;
  if (request.access != fs::FileAccess::read) {
    request.lock = fs::FileLock::exclusive;
  } else if (deniesWriting) {
    request.lock = fs::FileLock::shared;
  }
  request.create = (nOpenFlags & modeCreate) != 0;
  // modeCreate alone truncates; modeCreate with modeNoTruncate creates a missing file but asks to
  // keep existing contents.
  request.truncate = request.create && (nOpenFlags & modeNoTruncate) == 0;

  const std::string path = CString(lpszFileName).ToUtf8();
  int error = 0;
  int fd = fs::OpenRegularFile(path, request, error);
  if (fd == fs::kNoFile) return fail(error);
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  // The absolute form is stored, so the name does not depend on a later change of the working
  // directory.
  m_strFileName = CString::FromUtf8(fs::AbsolutePath(path));
  return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (m_hFile == hFileNull) ThrowError(EBADF);
  ULONGLONG base;
  switch (nFrom) {
    case begin: base = 0; break;
    case current: base = m_nPosition; break;
    case end: base = GetLength(); break;
    default: throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
  }
  // Positions stay within what the system's signed offsets can reach, so
  // base is never above the limit.
  const ULONGLONG limit = static_cast<ULONGLONG>(LLONG_MAX);
  // Negating in unsigned arithmetic also works for the lowest LONGLONG, whose magnitude does not
  // fit the signed type.
  ULONGLONG magnitude = lOff < 0 ? 0 - static_cast<ULONGLONG>(lOff) : static_cast<ULONGLONG>(lOff);
  // Both bounds are tested by comparison before the sum is formed, so nothing wraps. With a length
  // of 100, Seek(-10, end) gives 90 and Seek(-101, end) throws, leaving the position alone.
  if ((lOff < 0 && magnitude > base) || (lOff >= 0 && magnitude > limit - base))
    throw CFileException(CFileException::badSeek, EINVAL, m_strFileName);
  m_nPosition = lOff < 0 ? base - magnitude : base + magnitude;
  return m_nPosition;
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  if (m_hFile == hFileNull) ThrowError(EBADF);
  int error = 0;
  if (!fs::SetFileLength(m_hFile, dwNewLen, error)) ThrowError(error);
  // Setting the length also moves the position to the new end.
  m_nPosition = dwNewLen;
}

ULONGLONG CFile::GetLength() const {
  if (m_hFile == hFileNull) ThrowError(EBADF);
  std::uint64_t length = 0;
  int error = 0;
  if (!fs::GetFileLength(m_hFile, length, error)) ThrowError(error);
  return length;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (m_hFile == hFileNull) ThrowError(EBADF);
  int error = 0;
  std::size_t got = fs::ReadFileAt(m_hFile, lpBuf, nCount, m_nPosition, error);
  // Advanced before the error check, so bytes read ahead of an error still count.
  m_nPosition += got;
  if (error != 0) ThrowError(error);
  return static_cast<UINT>(got);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (m_hFile == hFileNull) ThrowError(EBADF);
  int error = 0;
  if (!fs::WriteFileAt(m_hFile, lpBuf, nCount, m_nPosition, error)) ThrowError(error);
  // Reached only on success; after a failed write the position is where it was.
  m_nPosition += nCount;
}

void CFile::Abort() {
  if (m_hFile != hFileNull) {
    int ignored = 0;
    fs::CloseFile(m_hFile, ignored);
    m_hFile = hFileNull;
  }
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  int error = 0;
  if (!fs::FlushFile(m_hFile, error)) ThrowError(error);
}

void CFile::Close() {
  int error = 0;
  bool ok = true;
  if (m_hFile != hFileNull) {
    ok = fs::CloseFile(m_hFile, error);
    m_hFile = hFileNull;
  }
  m_bCloseOnDelete = FALSE;
  // The name is copied before it is cleared, since the exception still has to carry it. By then
  // the object is already closed, even when the system reports an error.
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (!ok) CFileException::ThrowOsError(error, name);
}

UINT CFile::GetBufferPtr(UINT, UINT, void**, void**) { return 0; }
