#include "platform/web/web_host.h"

#include <unistd.h>

#include <cerrno>

#include "platform/headless_display.h"
#include "platform/host_text.h"
#include "platform/web/node_streams.h"
#include "platform/web/page_bridge.h"
#include "platform/web/page_display.h"
#include "platform/web/page_keyboard.h"
#include "platform/web/page_streams.h"
#include "platform/web/web_errors.h"

namespace platform {

namespace {

// Under Node nothing is typed at a keyboard: the answers come from standard input.
class NoKeyboard : public Keyboard {
 public:
  bool keyWaiting() override { return false; }
  std::optional<KeyPress> waitKey() override { return std::nullopt; }
  void awaitKey(int) override {}
  void flush() override {}
  void restoreBreakChecking() override {}
};

class NoInterrupts : public Interrupts {
 public:
  int pendingStop() const override { return 0; }
};

// A place the lists are read from, as ListSource::only names it.
ListFiles::Place placeOf(const std::string& hostPath) {
  return {std::make_unique<WebFileSystem>(hostPath.c_str()), shownDirectory(hostPath)};
}

}  // namespace

WebHost::WebHost(const ListSource& lists) {
  if (PageBridge::inPage()) {
    bridge_ = std::make_unique<PageBridge>();
    PageBridge::sendGlyphs();
    clock_ = std::make_unique<WebClock>(PageBridge::fixedTime());
    files_ = std::make_unique<WebFileSystem>(".", bridge_.get());
    streams_ = std::make_unique<PageStreams>(&PageBridge::diagnostic);
    display_ = std::make_unique<PageDisplay>(*bridge_, frameClock_);
    keyboard_ = std::make_unique<PageKeyboard>(*bridge_);
    interrupts_ = std::make_unique<PageInterrupts>(*bridge_);
  } else {
    clock_ = std::make_unique<WebClock>();
    files_ = std::make_unique<WebFileSystem>(".");
    streams_ = std::make_unique<NodeStreams>();
    display_ = std::make_unique<HeadlessDisplay>();
    keyboard_ = std::make_unique<NoKeyboard>();
    interrupts_ = std::make_unique<NoInterrupts>();
  }
  lists_ = std::make_unique<ListFiles>(*files_);
  lists_->choose(lists, placeOf, {});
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

std::unique_ptr<RealHost> startRealHost(const ListSource& lists) {
  return std::make_unique<WebHost>(lists);
}

}  // namespace platform
