// Generation alone: the shipped word lists, the sentences written to a real file (gathered
// behind the handle, or each buffer at once), the screen text going to a standard output that
// only counts bytes (as with output redirected to /dev/null), or to the in-memory display (as at
// a terminal). A last case measures the program's own work only: the file's writes are dropped
// before they reach the kernel and the screen text is copied into a block as the real standard
// output does. The batch mode's two ways are measured the same way, without a screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "generator/sentence_output.h"
#include "generator/word_list.h"
#include "platform/headless_display.h"
#include "platform/linux/linux_file_system.h"
#include "platform/memory/fixed_clock.h"
#include "platform/memory/manual_interrupts.h"
#include "platform/memory/scripted_keyboard.h"
#include "runtime/item_scanner.h"
#include "runtime/random_source.h"
#include "runtime/string_store.h"
#include "runtime/text_file.h"

namespace {

// Standard output that drops what it is given.
class CountingStreams : public platform::Streams {
 public:
  explicit CountingStreams(bool outputIsConsole) : console_(outputIsConsole) {}
  bool inputIsConsole() const override { return false; }
  bool outputIsConsole() const override { return console_; }
  void write(std::string_view bytes) override { written += bytes.size(); }
  void flush() override {}
  std::string_view outputFailure() const override { return {}; }
  std::optional<std::uint8_t> readByte() override { return std::nullopt; }
  bool inputBuffered() const override { return false; }
  void writeDiagnostic(std::string_view) override {}
  std::size_t written = 0;

 private:
  bool console_;
};

// Standard output that copies what it is given into a block, as the real one buffers it, and
// drops the block when it is full.
class BlockStreams : public CountingStreams {
 public:
  BlockStreams() : CountingStreams(false), block_(kBlock) {}
  void write(std::string_view bytes) override {
    if (size_ + bytes.size() > kBlock) size_ = 0;
    std::memcpy(block_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    written += bytes.size();
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  std::vector<char> block_;
  std::size_t size_ = 0;
};

// The real file system, except that writes to files are counted and dropped.
class DroppingFileSystem : public platform::LinuxFileSystem {
 public:
  using LinuxFileSystem::LinuxFileSystem;
  platform::TransferResult write(platform::FileHandle, const char* bytes,
                                 std::size_t size) override {
    benchmark::DoNotOptimize(bytes);
    dropped += size;
    return {size, platform::FileFailure::none, {}};
  }
  std::size_t dropped = 0;
};

// A directory with a copy of the shipped lists, removed at the end.
struct Workspace {
  Workspace() {
    root = std::filesystem::temp_directory_path() /
           ("quillborrow-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::filesystem::copy(std::filesystem::path(QB_SOURCE_DIR) / "kamat", root / "kamat");
  }
  ~Workspace() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

enum class Target { file, fileDirect, screen, programOnly, batchFile, batchText };

void generate(benchmark::State& state, Target target) {
  Workspace workspace;
  platform::HeadlessDisplay display;
  platform::ScriptedKeyboard keyboard;
  CountingStreams countingStreams(target == Target::screen);
  BlockStreams blockStreams;
  platform::Streams& streams = target == Target::programOnly
                                   ? static_cast<platform::Streams&>(blockStreams)
                                   : countingStreams;
  const bool dropped = target == Target::programOnly || target == Target::batchFile;
  platform::FixedClock clock({12, 34, 56, 78});
  platform::ManualInterrupts interrupts;
  DroppingFileSystem droppingFiles(workspace.root.c_str());
  platform::LinuxFileSystem realFiles(
      workspace.root.c_str(), {}, platform::LinuxFileSystem::Containment::kernel,
      target == Target::fileDirect ? platform::FileWrites::direct
                                   : platform::FileWrites::writeBehind);
  platform::FileSystem& files =
      dropped ? static_cast<platform::FileSystem&>(droppingFiles) : realFiles;
  platform::Host host{display, keyboard, streams, clock, interrupts, files};

  runtime::ErrorTrap trap(host);
  console::TextScreen screen(host, trap);
  runtime::StringStore strings(trap);
  runtime::TextFile textFile(files, trap);
  runtime::ItemScanner scanner(textFile, strings, trap);
  generator::WordListSet lists(textFile, scanner, strings, trap);
  runtime::RandomSource random;
  generator::SentenceOutput output(textFile, screen, random, clock, trap);
  generator::SentenceOutput batch(textFile, random, clock, trap);  // no screen
  screen.setSize(80, 50);
  for (int n = 1; n <= generator::WordListSet::kLists; ++n) lists.load(n);

  const auto sentences = static_cast<float>(state.range(0));
  for (auto _ : state) {
    droppingFiles.dropped = 0;
    countingStreams.written = 0;
    if (target == Target::batchText) {
      batch.print(lists, sentences, countingStreams);
    } else if (target == Target::batchFile) {
      batch.createFile("out.txt");
      batch.generate(lists, sentences);
    } else {
      output.createFile("out.txt");
      output.generate(lists, sentences);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["file_bytes"] =
      target == Target::batchText ? static_cast<double>(countingStreams.written)
      : dropped                   ? static_cast<double>(droppingFiles.dropped)
                : static_cast<double>(std::filesystem::file_size(workspace.root / "out.txt"));
}

void BM_GenerateRedirected(benchmark::State& state) { generate(state, Target::file); }
void BM_GenerateRedirectedDirect(benchmark::State& state) { generate(state, Target::fileDirect); }
void BM_GenerateOnScreen(benchmark::State& state) { generate(state, Target::screen); }
void BM_GenerateProgramWork(benchmark::State& state) { generate(state, Target::programOnly); }
// The batch mode's own work: -o without a screen (the file's writes dropped before the kernel),
// and the text (handed to a standard output that only counts it).
void BM_BatchFileWork(benchmark::State& state) { generate(state, Target::batchFile); }
void BM_BatchTextWork(benchmark::State& state) { generate(state, Target::batchText); }

BENCHMARK(BM_GenerateRedirected)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateRedirectedDirect)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateOnScreen)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateProgramWork)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchFileWork)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchTextWork)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
