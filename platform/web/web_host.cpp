#include "platform/web/web_host.h"

#include "platform/headless_display.h"
#include "platform/web/node_streams.h"
#include "platform/web/page_bridge.h"
#include "platform/web/page_display.h"
#include "platform/web/page_keyboard.h"
#include "platform/web/page_streams.h"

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

}  // namespace

WebHost::WebHost() {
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
  host_ = std::make_unique<Host>(
      Host{*display_, *keyboard_, *streams_, *clock_, *interrupts_, *files_});
}

WebHost::~WebHost() {
  streams_->flush();
  host_.reset();
}

}  // namespace platform
