// The process entry: usage and version, the locale, the window system, then
// the framework's start-up with the one application object.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/input_opening.h"
#include "app/orvela_app.h"
#include "app/script_report.h"
#include "app/settings_location.h"
#include "app/usage.h"
#include "platform/code_page.h"
#include "platform/input_stream.h"
#include "platform/window_system.h"

// Constructed before main runs. AfxWinMain receives only the window system and the joined line, so
// main passes the separate arguments through this object's members.
COrvelaApp theApp;

int main(int argc, char** argv) {
  // Recognised only as the sole argument, so with a second argument --help is taken as a path.
  // Both answers come before any window system is selected.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(UsageText().c_str(), stdout);
    std::fputs(DescribeSettingsFileChoice(SettingsFileChoiceOfThisRun()).c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("orvela %s\n", ORVELA_VERSION);
    return 0;
  }
  // Only the character type category follows the environment; number formatting keeps the C
  // locale.
  std::setlocale(LC_CTYPE, "");
  const orvela::platform::CodePageSetup codePage = orvela::platform::InitSystemCodePage();
  if (!codePage.rejected.empty())
    std::fprintf(stderr, "orvela: ORVELA_CHARSET=%s is not a known character set; using %s\n",
                 codePage.rejected.c_str(), codePage.charset.c_str());

  std::string error;
  const StartArguments start = ArgumentsToStart(argc, argv, PathExists);
  CString path = start.path, title;
  // This split serves only the test for "-" below; InitInstance splits the line again for itself.
  if (!start.whole) SplitCommandLine(start.commandLine, path, title);
  if (NamesStandardInput(path)) {
    // Keys come from the terminal, data from the pipe; the scripting mode
    // has its script there and cannot have both.
    if (orvela::platform::WindowSystemReadsStandardInput()) {
      std::fputs("orvela: - (standard input) cannot be viewed in the headless mode: its standard input is the "
                 "script; name a file instead\n",
                 stderr);
      return 1;
    }
    // Must precede start-up, where OpenViewedInput takes the detached descriptor.
    if (!orvela::platform::DetachStandardInput(error)) {
      std::fprintf(stderr, "orvela: -: %s\n", error.c_str());
      return 1;
    }
  }
  auto windowSystem = orvela::platform::SelectWindowSystem(error);
  if (!windowSystem) {
    std::fprintf(stderr, "orvela: %s\n", error.c_str());
    return 1;
  }
  // Has to come before the pointer is moved into AfxWinMain.
  windowSystem->setRunReport(&ViewerRunReport());
  theApp.m_bWholeArguments = start.whole ? TRUE : FALSE;
  theApp.m_strArgumentPath = start.path;
  theApp.m_strArgumentTitle = start.title;
  // The joined line is needed even when the arguments are whole, because InitInstance asks for a
  // file name if it is empty. A single empty argument arrives as two quotes and so counts as
  // given.
  return AfxWinMain(std::move(windowSystem), start.commandLine);
}
