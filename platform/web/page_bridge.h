#pragma once

#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/frame_clock.h"
#include "platform/web/page_display.h"
#include "platform/web/page_files.h"
#include "platform/web/page_keyboard.h"

namespace platform {

// The program's side of the page, in the Web Worker that runs it: the frames and diagnostics
// go to the page as messages; the keys come from the ring the page shares with the worker,
// which the worker waits on (Atomics.wait), and so does the page's stop request; the files the
// program writes go to files of the Origin Private File System that the worker opened before
// the program started (sync access handles). The other side is worker.js.
class PageBridge : public PageScreen, public KeySource, public PageFiles, public FrameClock {
 public:
  // Whether the program runs in a page's worker (rather than under Node).
  static bool inPage();
  // The time of day the page asked the program to take, if it asked for one.
  static std::optional<TimeOfDay> fixedTime();
  // Hands the page the glyph of every code page 437 byte, which it copies text with.
  static void sendGlyphs();
  static void diagnostic(std::string_view utf8);

  void show(const PageFrame& frame) override;
  std::optional<BrowserKey> next(int timeoutMs) override;
  int stopRequest() const override;
  int take() override;
  TransferResult write(int file, std::uint64_t at, const char* bytes, std::size_t size) override;
  std::uint64_t room() override;
  FileStatus resize(int file, std::uint64_t size) override;
  void handOver(int file, std::string_view name, std::uint64_t size) override;

  // The page's frames as the time the program's frames are paced by: a frame of the page's is
  // one pacing interval. The page counts its frames in the shared memory, so a reading costs no
  // call into the browser (the system's clock would, for every sentence); while output streams
  // the program's frames come at most one a frame of the page's, and none while the page is not
  // shown (it draws no frames then).
  FramePacer::Clock::time_point now() override;
  FramePacer::Clock::duration resolution() const override { return {}; }

 private:
  // The room as the page last told it: it changes only by the page's files' writes and
  // resizes, which make it be asked again (the file writes ask for it with every write).
  std::optional<std::uint64_t> room_;
};

}  // namespace platform
