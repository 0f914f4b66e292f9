// The batch mode on a host in memory: the dialogue's lists, draws and file, without its screen.
#include "generator/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "generator/main_flow.h"
#include "support/test_host.h"

namespace {

using generator::BatchRun;
using testing_support::TestHost;

constexpr platform::TimeOfDay kSeed = {3, 25, 45, 0};  // --seed 12345
constexpr platform::TimeOfDay kClock = {17, 0, 1, 2};  // what the clock would say

// Lists with a few entries each, code page 437 letters among them.
void addWordLists(TestHost& rig) {
  rig.files.addDirectory("kamat");
  rig.files.addFile("kamat/kuka.dat", "Kissa\r\nKoira\r\nP\x84\x84sky\r\n");
  rig.files.addFile("kamat/tekee.dat", "sy\x94\r\nn\x84kee\r\n");
  rig.files.addFile("kamat/kohde.dat", "kalan\r\nluun\r\nomenan\r\nkiven\r\n");
  rig.files.addFile("kamat/milloin.dat", "aamulla\r\nillalla\r\n");
  rig.files.addFile("kamat/missa.dat", "kotona\r\nmets\x84ss\x84\r\nrannalla\r\n");
}

// The dialogue's file for `count` sentences seeded with kSeed, its answers piped in.
std::string dialogueFile(const std::string& count) {
  TestHost rig(platform::DisplayClass::vga, false, false);
  rig.clock.set(kClock);
  addWordLists(rig);
  rig.streams.setInput("out.txt\n" + count + "\n\n");
  generator::MainFlow flow(rig.host);
  flow.seedWith(kSeed);
  EXPECT_EQ(flow.run(), 0);
  return rig.files.contents("out.txt");
}

// Stop requests that come once the program has looked for one `after` times.
class LateStop : public platform::Interrupts {
 public:
  int pendingStop() const override { return after_ >= 0 && ++looks_ > after_ ? 15 : 0; }
  void stopAfter(int looks) { after_ = looks; }

 private:
  int after_ = -1;
  mutable int looks_ = 0;
};

struct Batch {
  explicit Batch(BatchRun::Settings settings) : settings_(std::move(settings)) {
    rig.clock.set(kClock);
    addWordLists(rig);
    rig.display.onPresent = [this](const platform::MemoryDisplay&) { ++frames; };
  }
  int operator()() {
    BatchRun run(host, settings_);
    const int code = run.run();
    rig.streams.flush();
    return code;
  }
  // Nothing was shown, no mode set, the display not even finished.
  bool screenUntouched() const {
    return frames == 0 && rig.display.modeChanges() == 0 && !rig.display.finished();
  }
  TestHost rig{platform::DisplayClass::vga, false, false};
  LateStop stops;
  platform::Host host{rig.display, rig.keyboard, rig.streams, rig.clock, stops, rig.files};
  int frames = 0;

 private:
  BatchRun::Settings settings_;
};

// The text is the dialogue's sentences, line by line, and nothing else; -o writes the
// dialogue's file byte for byte. Neither shows a screen, reads a key or looks at the clock.
TEST(BatchRun, TextAndFileAreTheDialoguesSentences) {
  for (const std::string count : {"0", "1", "2.5", "400"}) {
    SCOPED_TRACE(count);
    const std::string file = dialogueFile(count);
    const float value = std::stof(count);

    Batch text({value, std::nullopt, kSeed});
    text.rig.streams.setTextForm(
        [](std::uint8_t byte) { return "<" + std::to_string(byte) + ">"; });
    ASSERT_EQ(text(), 0) << text.rig.streams.diagnostics();
    std::string expected;
    for (std::size_t start = 0, end; (end = file.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      const std::string line = file.substr(start, end - start);
      if (line.empty()) break;  // the notice: not part of the text
      for (char c : line) {
        const auto byte = static_cast<std::uint8_t>(c);
        expected +=
            byte >= 0x20 && byte < 0x7F ? std::string(1, c) : "<" + std::to_string(byte) + ">";
      }
      expected += '\n';
    }
    EXPECT_EQ(text.rig.streams.output(), expected);
    EXPECT_EQ(text.rig.streams.diagnostics(), "");
    EXPECT_FALSE(text.rig.files.exists("out.txt"));
    EXPECT_EQ(text.rig.clock.reads(), 0);
    EXPECT_TRUE(text.screenUntouched());

    Batch toFile({value, "out.txt", kSeed});
    ASSERT_EQ(toFile(), 0) << toFile.rig.streams.diagnostics();
    EXPECT_EQ(toFile.rig.files.contents("out.txt"), file);
    EXPECT_EQ(toFile.rig.streams.output(), "");
    EXPECT_EQ(toFile.rig.streams.diagnostics(), "");
    EXPECT_TRUE(toFile.screenUntouched());
  }
  // Without a seed the clock seeds, once.
  Batch clocked({3.0f, std::nullopt, std::nullopt});
  ASSERT_EQ(clocked(), 0);
  EXPECT_EQ(clocked.rig.clock.reads(), 1);
}

// Every failure ends the run with its line on standard error and exit code 1, and nothing on
// standard output: no screen message, no fatal report.
TEST(BatchRun, FailuresEndWithTheirLineAndNothingOnStandardOutput) {
  const struct {
    const char* name;
    std::function<void(TestHost&)> fault;
    std::optional<std::string> output;
    const char* diagnostic;  // a part of the line on standard error
  } cases[] = {
      {"missing list", [](TestHost& rig) { rig.files.remove("kamat/kohde.dat"); }, std::nullopt,
       "kohde.dat: File not found (error 53)"},
      {"list of 602 items",
       [](TestHost& rig) {
         std::string list;
         for (int i = 0; i < 602; ++i) list += "x\r\n";
         rig.files.addFile("kamat/milloin.dat", list);
       },
       "out.txt", "(error 9)"},
      {"bad output name", [](TestHost&) {}, "sentences.txt",
       "sentences.txt: Bad file name (error 64)"},
      {"output in a missing directory", [](TestHost&) {}, "ei\\out.txt", "(error 76)"},
      {"full disk under -o", [](TestHost& rig) { rig.files.setSpaceLeft(5000); }, "out.txt",
       "(error 61)"},
      {"standard output refused",
       [](TestHost& rig) { rig.streams.failOutput("No space left on device"); }, std::nullopt,
       "quillborrow: standard output: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Batch batch({100000.0f, c.output, kSeed});
    c.fault(batch.rig);
    EXPECT_EQ(batch(), 1);
    const std::string& err = batch.rig.streams.diagnostics();
    EXPECT_NE(err.find(c.diagnostic), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    if (c.output || batch.rig.streams.outputFailure().empty()) {
      EXPECT_EQ(batch.rig.streams.output(), "");
    }
    EXPECT_TRUE(batch.screenUntouched());
  }
}

// A stop request ends the run at its next safe point with 128 + the signal, quietly; the file
// keeps whole sentences.
TEST(BatchRun, StopRequestEndsTheRun) {
  for (const std::optional<std::string>& output :
       {std::optional<std::string>("out.txt"), std::optional<std::string>()}) {
    SCOPED_TRACE(output.value_or("text"));
    Batch batch({1e7f, output, kSeed});
    batch.stops.stopAfter(100);  // the lists take a few looks, then one every 256 sentences
    EXPECT_EQ(batch(), 128 + 15);
    EXPECT_EQ(batch.rig.streams.diagnostics(), "");
    const std::string made =
        output ? batch.rig.files.contents("out.txt") : batch.rig.streams.output();
    EXPECT_GT(made.size(), 80u * 256u * 10u);
    EXPECT_LT(made.size(), 80u * 256u * 100u);
    EXPECT_TRUE(made.ends_with(output ? "\r\n" : "\n"));
    if (output) {
      EXPECT_EQ(batch.rig.streams.output(), "");
    }
  }
}

}  // namespace
