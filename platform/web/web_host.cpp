#include "platform/web/web_host.h"

#include <emscripten.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/headless_display.h"
#include "platform/host_text.h"
#include "platform/message_catalogue.h"
#include "platform/terminal/diagnostic_text.h"
#include "platform/web/node_files.h"
#include "platform/web/node_streams.h"
#include "platform/web/page_bridge.h"
#include "platform/web/page_display.h"
#include "platform/web/page_keyboard.h"
#include "platform/web/page_streams.h"
#include "platform/web/web_errors.h"

namespace platform {

namespace {

// clang-format off
// Whether Node's standard output is the null device (character device 1, 3, as Node encodes
// a device number).
EM_JS(int, qb_output_is_null, (), {
  try {
    const stat = require("fs").fstatSync(1);
    return stat.isCharacterDevice() && stat.rdev == ((1 << 8) | 3) ? 1 : 0;
  } catch (error) {
    return 0;
  }
});

// The bytes free for the program on the file system of `path`, or -1 where Node cannot say.
EM_JS(double, qb_free_bytes, (const char* path), {
  try {
    const fs = require("fs");
    if (!fs.statfsSync) return -1;
    const info = fs.statfsSync(UTF8ToString(path));
    return info.bavail * info.bsize;
  } catch (error) {
    return -1;
  }
});

// The process's file-size limit in bytes (Infinity: none), or -1 where the system does not
// say (Node has no call for it; Linux tells it in /proc).
EM_JS(double, qb_file_size_limit, (), {
  try {
    const limits = require("fs").readFileSync("/proc/self/limits", "utf8");
    const soft = /^Max file size +([^ ]+)/m.exec(limits);
    if (!soft) return -1;
    return soft[1] == "unlimited" ? Infinity : Number(soft[1]);
  } catch (error) {
    return -1;
  }
});
// A variable of Node's environment (LANGUAGE, LC_ALL, ...), or in the page "page", the
// language the page chose its own words in: into `out`, at most `size` bytes with the NUL; ""
// where there is none.
EM_JS(void, qb_language_setting, (const char* name, char* out, int size), {
  const key = UTF8ToString(name);
  let value = "";
  if (typeof Module.page === "object") {
    if (key == "page") value = String(Module.page.language || "");
  } else if (typeof process === "object") {
    value = process.env[key] || "";
  }
  stringToUTF8(value, out, size);
});
// clang-format on

std::string languageSetting(const char* name) {
  char value[256] = {};
  qb_language_setting(name, value, sizeof value);
  return value;
}

// What Node tells of the room for a file's writes.
FileRoom nodeRoom() {
  FileRoom room;
  room.freeBytes = [](const std::string& path) -> std::optional<std::uint64_t> {
    const double free = qb_free_bytes(path.c_str());
    if (!(free >= 0)) return std::nullopt;
    return static_cast<std::uint64_t>(free);
  };
  room.sizeLimit = []() -> std::optional<std::uint64_t> {
    const double limit = qb_file_size_limit();
    if (!(limit >= 0)) return std::nullopt;
    if (limit >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(limit);
  };
  return room;
}

// Under Node nothing is typed at a keyboard: the answers come from standard input.
class NoKeyboard : public Keyboard {
 public:
  bool keyWaiting() override { return false; }
  std::optional<KeyPress> waitKey() override { return std::nullopt; }
  void awaitKey(int) override {}
  void flush() override {}
  void restoreBreakChecking() override {}
};

// Under Node the stop signals come from the thread that took them (node_launcher.js), and the
// reader of standard output gone is SIGPIPE's stop request, as a pipeline's writer takes it
// where that signal is at its default: Node ignores SIGPIPE itself, so that what the caller set
// cannot be told.
class NodeInterrupts : public Interrupts {
 public:
  explicit NodeInterrupts(const NodeStreams& streams) : streams_(streams) {}
  int pendingStop() const override {
    if (streams_.readerGone()) return SIGPIPE;
    return nodeStopRequest();
  }

 private:
  const NodeStreams& streams_;
};

}  // namespace

WebHost::WebHost(const ListSource& lists) {
  if (PageBridge::inPage()) {
    bridge_ = std::make_unique<PageBridge>();
    PageBridge::sendGlyphs();
    clock_ = std::make_unique<WebClock>(PageBridge::fixedTime());
    files_ = std::make_unique<WebFileSystem>(".", bridge_.get());
    streams_ = std::make_unique<PageStreams>(&PageBridge::diagnostic);
    display_ = std::make_unique<PageDisplay>(*bridge_, *bridge_);
    keyboard_ = std::make_unique<PageKeyboard>(*bridge_);
    interrupts_ = std::make_unique<PageInterrupts>(*bridge_);
  } else {
    clock_ = std::make_unique<WebClock>();
    files_ = std::make_unique<WebFileSystem>(".", nullptr, nodeFilesAt("."));
    // The files are written in large batches, as the native host writes them, and hand them
    // over before standard output's text.
    files_->gatherWrites(nodeRoom());
    auto streams = std::make_unique<NodeStreams>(qb_output_is_null() != 0);
    streams->beforeOutput([this] { files_->flushAll(); });
    interrupts_ = std::make_unique<NodeInterrupts>(*streams);
    streams_ = std::move(streams);
    display_ = std::make_unique<HeadlessDisplay>();
    keyboard_ = std::make_unique<NoKeyboard>();
  }
  lists_ = std::make_unique<ListFiles>(*files_);
  lists_->choose(lists,
                 [this](const std::string& path) {
                   auto place = std::make_unique<WebFileSystem>(
                       path.c_str(), nullptr,
                       PageBridge::inPage() ? nullptr : nodeFilesAt(path.c_str()));
                   // A list read there is never the output either, whatever name the output has.
                   files_->shareReadsWith(*place);
                   return ListFiles::Place{std::move(place), shownDirectory(path)};
                 },
                 {});
  host_ = std::make_unique<Host>(
      Host{*display_, *keyboard_, *streams_, *clock_, *interrupts_, *lists_});
}

WebHost::~WebHost() {
  streams_->flush();
  host_.reset();
}

// The page has no standard streams, and Node keeps its own open.
void prepareStandardStreams() {}

std::string writeStandard(StandardStream stream, std::string_view text) {
  if (PageBridge::inPage()) return {};
  const int fd = stream == StandardStream::output ? 1 : 2;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string(errnoWords(n < 0 ? errno : EIO));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Nothing keeps the program from running here.
std::string hostRefusal() { return {}; }

std::vector<std::string> commandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// The web host's text is UTF-8 (Node's arguments; the page has none).
std::optional<std::string> commandName(std::string_view argument) { return programText(argument); }

std::string shownArgument(std::string_view argument) { return shownHostText(argument, GlyphSet()); }

// The program's own words in the page in the page's own language (the first of the browser's
// that the page has); under Node as LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose, as on Linux.
// Both from the catalogues compiled into the program.
void chooseLanguage() {
  if (PageBridge::inPage()) {
    installCompiledCatalogue(languageSetting("page"));
    return;
  }
  const std::string language = languageSetting("LANGUAGE");
  const std::string all = languageSetting("LC_ALL");
  const std::string messages = languageSetting("LC_MESSAGES");
  const std::string lang = languageSetting("LANG");
  installCompiledCatalogue(chosenLanguage({language, all, messages, lang, ""}));
}

// Under Node the program never has a screen: standard output takes the screen text or, in the
// batch mode, the sentences as text.
std::unique_ptr<RealHost> startRealHost(const ListSource& lists, bool /*screen*/) {
  return std::make_unique<WebHost>(lists);
}

// The page's stop ends the run with its exit code, as every run does.
int endRun(int exitCode, int /*stop*/) { return exitCode; }

}  // namespace platform
