/*
 * Opens what the user asked to view and words what is said about it. OpenViewedInput takes
 * standard input, or a file it has opened and found compressed, through SpoolOptions and
 * OpenThroughSpool; other files stay as CTSMStdioFile opened them. Once a spool exists, the
 * remaining functions read its format and status to build the stop message, the status line and
 * the report's source name. Standard input must have been detached by main before it can be taken
 * here.
 */
#include "app/input_opening.h"

#include <cstring>
#include <string>

#include "app/resource.h"
#include "framework/resources.h"
#include "platform/file_service.h"
#include "platform/input_stream.h"
#include "settings/settings_table.h"

using orvela::textfile::CompressionFormat;
using orvela::textfile::InputSpool;

namespace {

constexpr UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;

CString Utf8(const std::string& s) { return CString::FromUtf8(s); }
CString Number(unsigned long long n) { return Utf8(std::to_string(n)); }
// The text is copied at once, because a later strerror call may overwrite the buffer it returns.
CString ErrorText(int error) { return Utf8(std::strerror(error)); }

// The string id's text with %1, %2, %3 replaced by the arguments.
CString FormatString(UINT id, std::initializer_list<CString> args) {
  CString pattern, out;
  AfxLoadString(id, pattern);
  const std::u16string_view p = pattern.view();
  // With the arguments 7 and abc, "%2 at %1" becomes "abc at 7". Only one digit is read, so "%12"
  // is argument 1 followed by a 2. A number beyond the arguments yields nothing, and a % before
  // anything but 1 to 9 is copied. Inserted text is not scanned again, so a % in a file name stays
  // as it is.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == u'%' && i + 1 < p.size() && p[i + 1] >= u'1' && p[i + 1] <= u'9') {
      const std::size_t k = static_cast<std::size_t>(p[i + 1] - u'1');
      if (k < args.size()) out += *(args.begin() + k);
      ++i;
    } else {
      out += p[i];
    }
  }
  return out;
}

InputSpool::Options SpoolOptions(CompressionFormat format, const CString& iniPath) {
  InputSpool::Options options;
  options.format = format;
  const int megabytes = ReadSetting(Setting(u"Input", u"MaxSpoolMB"), iniPath);
  // Zero or a negative setting keeps the limit that Options starts with. The value is widened
  // before the shift: 4096 MB is 4294967296 bytes, which a 32-bit int cannot hold.
  if (megabytes > 0) options.maxBytes = static_cast<std::uint64_t>(megabytes) << 20;
  options.directory = orvela::platform::TemporaryDirectory();
  return options;
}

BOOL OpenThroughSpool(CTSMStdioFile& file, int sourceFd, const InputSpool::Options& options, const CString& name,
                      CString& failure) {
  int error = 0;
  std::unique_ptr<InputSpool> spool = InputSpool::Start(sourceFd, options, error);
  if (!spool) {
    failure = FormatString(IDS_SPOOL_CANNOT_START, {Utf8(options.directory), ErrorText(error)});
    return FALSE;
  }
  // A failure here leaves the message empty, so start-up shows its general "not found" text.
  return file.OpenSpool(std::move(spool), name);
}

}  // namespace

bool NamesStandardInput(const CString& path) { return path.view() == u"-"; }

BOOL OpenViewedInput(CTSMStdioFile& file, const CString& path, const CString& iniPath, CString& failure) {
  failure.Empty();
  if (NamesStandardInput(path)) {
    const int fd = orvela::platform::TakeDetachedStandardInput();
    if (fd < 0) return FALSE;
    return OpenThroughSpool(file, fd, SpoolOptions(CompressionFormat::none, iniPath), path, failure);
  }
  if (!file.Open(path, kReadDenyWrite, nullptr)) return FALSE;
  if (ReadSetting(Setting(u"Input", u"Decompress"), iniPath) == 0) return TRUE;
  unsigned char magic[orvela::textfile::kCompressionMagicBytes] = {};
  int error = 0;
  // Only the bytes actually read are judged: a file shorter than the array leaves zeros behind
  // them, and got keeps those out of the comparison.
  const std::size_t got = orvela::platform::ReadFileAt(file.m_hFile, magic, sizeof magic, 0, error);
  const CompressionFormat format = orvela::textfile::RecogniseCompression(magic, got);
  if (format == CompressionFormat::none) return TRUE;
  // The spool's thread reads the file through a descriptor of its own; the
  // open file, and the lock that keeps writers away, stay as they are.
  const int source = orvela::platform::DuplicateFile(file.m_hFile, error);
  if (source == orvela::platform::kNoFile) {
    file.Close();
    return FALSE;
  }
  const CString name = file.GetFilePath();
  if (!OpenThroughSpool(file, source, SpoolOptions(format, iniPath), name, failure)) {
    file.Abort();
    return FALSE;
  }
  return TRUE;
}

BOOL InputStopMessage(const InputSpool& spool, CString& text) {
  // The status is fetched once, so the reason and the figures in the message come from the same
  // call. The text is left untouched when FALSE is returned.
  const InputSpool::Status s = spool.CurrentStatus();
  const CString format = Utf8(orvela::textfile::CompressionName(spool.Format()));
  switch (s.stop) {
    case InputSpool::StopReason::damaged:
      text = FormatString(IDS_INPUT_DAMAGED, {format, Number(s.sourceOffset), Utf8(s.detail)});
      return TRUE;
    case InputSpool::StopReason::cutShort:
      text = FormatString(IDS_INPUT_CUT_SHORT, {format, Number(s.sourceOffset)});
      return TRUE;
    case InputSpool::StopReason::noSpace:
      text = FormatString(IDS_SPOOL_FULL, {Number(s.spooled), Utf8(spool.Directory()), ErrorText(s.error)});
      return TRUE;
    case InputSpool::StopReason::limit:
      // The shift turns bytes back into the megabytes of the MaxSpoolMB setting: 67108864 is shown
      // as 64.
      text = FormatString(IDS_SPOOL_LIMIT, {Number(s.spooled), Number(spool.MaxBytes() >> 20)});
      return TRUE;
    case InputSpool::StopReason::readFailed:
      text = FormatString(IDS_INPUT_READ_FAILED, {Number(s.sourceOffset), ErrorText(s.error)});
      return TRUE;
    case InputSpool::StopReason::reading:
    case InputSpool::StopReason::ended:
    case InputSpool::StopReason::stopped:
      break;
  }
  return FALSE;
}

CString InputStatusSource(const CTSMStdioFile& file) {
  const InputSpool* spool = file.Spool();
  if (!spool) return file.GetFileName();
  const bool arriving = file.IsInputArriving() != FALSE;
  // A spool without compression can only be standard input, since OpenViewedInput starts one with
  // format none for "-" alone.
  if (spool->Format() == CompressionFormat::none)
    return CString(arriving ? u"standard input (reading)" : u"standard input (input ended)");
  return file.GetFileName() + CString(u" (") + Utf8(orvela::textfile::CompressionName(spool->Format())) +
         CString(arriving ? u", reading)" : u")");
}

const char* InputSourceName(const InputSpool& spool) {
  return spool.Format() == CompressionFormat::none ? "standard input" : orvela::textfile::CompressionName(spool.Format());
}
