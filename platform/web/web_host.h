#pragma once

#include <memory>

#include "platform/host.h"
#include "platform/list_files.h"
#include "platform/real_host.h"
#include "platform/web/web_clock.h"
#include "platform/web/web_file_system.h"

namespace platform {

class PageBridge;

// The web host, built with emscripten. In a page's Web Worker: the screen and the keyboard are
// the page's (PageDisplay, PageKeyboard over the ring the page shares), there are no standard
// streams, the stop request is the page's, the files are the page's memory, where it put the
// word lists, and the files written go to the browser's own files for the page to hand to the
// user. Under Node (the piped form, for checking the web build against the native one):
// standard input and output redirected, no screen, no keyboard, no stop requests, and the
// files of the working directory. The word lists are read from where `lists` says (nothing is
// installed beside the web program: the search finds `kamat` in the start-up directory or
// nothing).
class WebHost : public RealHost {
 public:
  explicit WebHost(const ListSource& lists = ListSource::search());
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  Host& host() override { return *host_; }

 private:
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<WebClock> clock_;
  std::unique_ptr<WebFileSystem> files_;
  std::unique_ptr<ListFiles> lists_;
  std::unique_ptr<Streams> streams_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Interrupts> interrupts_;
  std::unique_ptr<Host> host_;
};

}  // namespace platform
