// The terminal's cost while sentences stream: the frame writer alone, and the whole text
// screen drawing into a pseudo-terminal whose reader drains it as fast as it can, against the
// same output with no display at all. Counters: frames and bytes sent to the terminal.
#include <benchmark/benchmark.h>

#include <string>

#include "console/text_screen.h"
#include "platform/headless_display.h"
#include "platform/linux/coarse_frame_clock.h"
#include "platform/linux/terminal_display.h"
#include "platform/linux/terminal_session.h"
#include "platform/memory/fixed_clock.h"
#include "platform/memory/manual_interrupts.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_streams.h"
#include "platform/memory/scripted_keyboard.h"
#include "platform/terminal/frame_writer.h"
#include "runtime/error_trap.h"
#include "support/pseudo_terminal.h"

namespace {

// Whole, it leaves room on an 80-column row for the running number and the blank put before it.
constexpr std::string_view kSentence =
    "Kapteeni Koukku kuorii perunoita huomenna aamulla keskellä toria";

// Frames of a streaming text area: `lines` new rows scrolled in per frame.
void frameWriterStreaming(benchmark::State& state) {
  // May exceed the 49 rows of the text area: with 1000, every row is replaced many times between
  // two frames and only the last 49 lines are left for the writer to draw, whereas 1 leaves 48
  // rows merely shifted.
  const int lines = static_cast<int>(state.range(0));
  platform::FrameWriter writer(platform::TerminalProfile{});
  writer.setWindow(50, 80);
  platform::ScreenBuffer screen;
  screen.reset(80, 50, 49, platform::Cell{0x20, 0x07});
  std::string out;
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      // Scrolling comes first, so the new text lands on an emptied row 49 and a shorter text
      // leaves no old characters behind. Row 50 lies below the text area and stays still.
      screen.scrollUp(1, 49, platform::Cell{0x20, 0x07});
      const std::string text = std::to_string(++n) + " " + std::string(kSentence);
      for (std::size_t c = 0; c < text.size() && c < 80; ++c) {
        screen.put(49, static_cast<int>(c) + 1,
                   platform::Cell{static_cast<std::uint8_t>(text[c]), 0x0B});
      }
    }
    // Clearing leaves only one frame's bytes in the string when its size is added below, and its
    // storage can be used again.
    out.clear();
    writer.frame(out, screen);
    bytes += out.size();
    ++frames;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(frameWriterStreaming)->Arg(1)->Arg(10)->Arg(48)->Arg(1000);

// Sentences printed through the text screen, shown on `display`.
void printSentences(platform::Display& display, int count) {
  platform::ScriptedKeyboard keyboard;
  platform::MemoryStreams streams(true, true);
  platform::FixedClock clock;
  platform::ManualInterrupts interrupts;
  platform::MemoryFileSystem files;
  // The host is built from the objects declared above it, so they come first and outlive the trap
  // and the screen that work through it.
  platform::Host host{display, keyboard, streams, clock, interrupts, files};
  runtime::ErrorTrap trap(host);
  console::TextScreen screen(host, trap);
  screen.setSize(80, 50);
  screen.clear();
  screen.setColour(11, 0);
  for (int i = 0; i < count; ++i) {
    // Every row different, as random sentences are.
    screen.printItem(std::to_string(i));
    // The start moves through offsets 0 to 15, so row 17 begins at offset 1 and neighbouring rows
    // differ in nearly every column, not just in their number.
    screen.printItem(kSentence.substr(static_cast<std::size_t>(i) % 16));
    screen.endLine();
  }
  screen.present(true);
}

void sentencesToPseudoTerminal(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  testing_support::PseudoTerminal terminal(50, 80, /*keep=*/false);
  if (!terminal.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  {
    // One session and one clock serve all iterations, while each iteration gets a fresh display.
    platform::TerminalSession session(-1, terminal.slave());
    platform::CoarseFrameClock clock;
    for (auto _ : state) {
      platform::TerminalDisplay display(session, platform::TerminalProfile{}, clock);
      printSentences(display, count);
      // The display ends with the iteration, so its counts are added up here first.
      frames += display.frames();
      bytes += display.bytes();
    }
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["frames"] = static_cast<double>(frames) / runs;
  state.counters["bytes"] = static_cast<double>(bytes) / runs;
  // Takes the total, not the average per run, because the library divides a rate counter by the
  // elapsed time of all iterations.
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
// Real time is measured because waiting for the reader to drain the terminal uses no processor
// time here.
BENCHMARK(sentencesToPseudoTerminal)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Same counts and same printing as the pseudo-terminal case, so the difference between the two is
// the terminal's share.
void sentencesWithoutDisplay(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    platform::HeadlessDisplay display;
    printSentences(display, count);
  }
}
BENCHMARK(sentencesWithoutDisplay)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
