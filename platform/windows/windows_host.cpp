#include "platform/windows/windows_host.h"

// After the Windows header it needs (win32.h, through the host's header).
#include <shellapi.h>

#include <cstdlib>
#include <exception>

#include "platform/headless_display.h"
#include "platform/terminal/diagnostic_text.h"
#include "platform/windows/console_display.h"
#include "platform/windows/user_language.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// What a crash must put back, kept where the crash handlers reach it.
struct ConsoleState {
  HANDLE input = nullptr;
  DWORD inputMode = 0;
  HANDLE output = nullptr;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  std::terminate_handler previousTerminate = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
};
// Global because neither handler is passed a context pointer; a null handle in it means nothing to
// restore.
ConsoleState gState;

void putConsoleBack() {
  if (gState.input != nullptr) SetConsoleMode(gState.input, gState.inputMode);
  if (gState.output != nullptr) SetConsoleCursorInfo(gState.output, &gState.cursor);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
  putConsoleBack();
  return gState.previousFilter != nullptr ? gState.previousFilter(exception)
                                          : EXCEPTION_CONTINUE_SEARCH;
}

// A terminate handler must not return, hence the abort should the previous one come back.
void onTerminate() {
  putConsoleBack();
  if (gState.previousTerminate != nullptr) gState.previousTerminate();
  std::abort();
}

// A host path as diagnostics name it, in code page 437: a character the code page lacks shown
// as '?'.
std::string shownDirectory(const std::wstring& path) {
  std::string shown;
  if (std::optional<std::string> spelt = narrowName(path)) {
    shown = std::move(*spelt);
  } else {
    // One character that narrowName refuses costs the whole path its non-ASCII letters; a
    // surrogate pair shows as two '?'.
    for (wchar_t c : path) shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  if (shown.empty() || (shown.back() != '\\' && shown.back() != '/')) shown.push_back('\\');
  return shown;
}

}  // namespace

std::string installedListDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A buffer too small yields a cut path and a length equal to its size, so only a shorter
    // length is a whole path; otherwise 260 grows to 520 and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t folder = path.find_last_of(L"\\/");
  if (folder == std::wstring::npos) return {};
  // Keeps the separator: "C:\app\x.exe" leaves "C:\app\", ready for the list folder.
  path.resize(folder + 1);
  return utf8Text(path + std::wstring(kListDirectory.begin(), kListDirectory.end()));
}

WindowsHost::WindowsHost(const WindowsHostOptions& options)
    : streams_(control_), files_({}, control_.wakeEvent()), lists_(files_) {
  lists_.choose(
      options.lists,
      [this](const std::string& path) {
        const std::wstring wide = wideText(path);
        auto place = std::make_unique<WindowsFileSystem>(wide, control_.wakeEvent());
        // A list read there is never the output either, whatever name the output has.
        files_.shareReadsWith(*place);
        return ListFiles::Place{std::move(place), shownDirectory(wide)};
      },
      installedListDirectory());
  const HANDLE consoleInput = options.screen ? streams_.consoleInput() : nullptr;
  const HANDLE consoleOutput = options.screen ? streams_.consoleOutput() : nullptr;
  gState.input = consoleInput;
  if (gState.input != nullptr) GetConsoleMode(gState.input, &gState.inputMode);
  gState.output = consoleOutput;
  if (gState.output != nullptr) GetConsoleCursorInfo(gState.output, &gState.cursor);
  gState.previousTerminate = std::set_terminate(onTerminate);
  gState.previousFilter = SetUnhandledExceptionFilter(onCrash);

  ConsoleDisplay* console = nullptr;
  if (consoleOutput != nullptr) {
    auto display = std::make_unique<ConsoleDisplay>(consoleOutput, frameClock_);
    console = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<HeadlessDisplay>();
  }
  keyboard_ = std::make_unique<ConsoleKeyboard>(consoleInput, control_);
  if (console != nullptr) keyboard_->onResize = [console] { console->resized(); };
  host_ = std::make_unique<Host>(Host{*display_, *keyboard_, streams_, clock_, control_, lists_});
}

WindowsHost::~WindowsHost() {
  streams_.flush();
  host_.reset();
  keyboard_.reset();
  display_.reset();
  // Unhooked last, so a crash during the teardown above still restores the console.
  SetUnhandledExceptionFilter(gState.previousFilter);
  std::set_terminate(gState.previousTerminate);
  gState = {};
}

std::string hostRefusal() { return WindowsHost::refusal(); }

std::vector<std::string> commandArguments(int, char**) {
  // The narrow command line has lost what its code page cannot hold: the UTF-16 one is read.
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  // Starts at 1 to leave out the program's name.
  for (int i = 1; i < count; ++i) arguments.push_back(utf8Text(wide[i]));
  // The array and its strings are one allocation, released by this single call.
  LocalFree(wide);
  return arguments;
}

std::optional<std::string> commandName(std::string_view argument) {
  return narrowName(wideText(argument));
}

std::string shownArgument(std::string_view argument) { return shownHostText(argument, GlyphSet()); }

// The program's own words in the user's language, from the catalogues compiled into it.
void chooseLanguage() { installUserLanguage(); }

std::unique_ptr<RealHost> startRealHost(const ListSource& lists, bool screen) {
  return std::make_unique<WindowsHost>(WindowsHostOptions{lists, screen});
}

// Every stop request of the console ends with its exit code.
int endRun(int exitCode, int /*stop*/) { return exitCode; }

}  // namespace platform
