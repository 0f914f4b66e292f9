// The file service's write and read paths, over a host that only counts what it is given, and
// the write path to a real file, gathered behind the handle or written buffer by buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/linux/linux_file_system.h"
#include "platform/memory/memory_file_system.h"
#include "runtime/item_scanner.h"
#include "runtime/text_file.h"
#include "support/test_host.h"

namespace {

// A host file system with one file that swallows writes and serves a fixed text on reads.
class CountingFileSystem : public platform::FileSystem {
 public:
  explicit CountingFileSystem(std::string text = {}) : text_(std::move(text)) {}
  std::size_t written = 0;
  int writeCalls = 0;

  platform::ListResult list(std::string_view, platform::Access) override { return {}; }
  platform::OpenResult openRead(std::string_view) override {
    position_ = 0;
    return {3, platform::FileFailure::none, {}};
  }
  platform::OpenResult openWrite(std::string_view) override {
    return {4, platform::FileFailure::none, {}};
  }
  platform::FileStatus create(std::string_view) override { return {}; }
  platform::TransferResult read(platform::FileHandle, char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, text_.size() - position_);
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    return {n, platform::FileFailure::none, {}};
  }
  platform::TransferResult write(platform::FileHandle, const char*, std::size_t size) override {
    written += size;
    ++writeCalls;
    return {size, platform::FileFailure::none, {}};
  }
  platform::FileStatus truncate(platform::FileHandle) override { return {}; }
  void close(platform::FileHandle) override {}
  bool isCharacterDevice(platform::FileHandle) override { return false; }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// Sentences as the generator writes them: five pieces joined by blanks, then CR LF.
void BM_WriteSentences(benchmark::State& state) {
  testing_support::TestHost rig;  // the rest of a host, for the error trap
  runtime::ErrorTrap trap{rig.host};
  CountingFileSystem host;
  runtime::TextFile files{host, trap};
  files.open("out.txt", 1, runtime::TextFile::Mode::output);
  const std::string_view pieces[] = {"Vanha opettaja",
                                     " ",
                                     "korjaa",
                                     " ",
                                     "rikkin\x84isen py\x94r\x84n",
                                     " ",
                                     "huomenna aamulla",
                                     " ",
                                     "kirjaston portailla"};
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::string_view piece : pieces) {
      files.writeText(1, piece);
      bytes += piece.size();
    }
    files.endLine(1);
    bytes += 2;
  }
  files.close(1);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["bytesPerHostWrite"] =
      static_cast<double>(host.written) / static_cast<double>(host.writeCalls);
}
BENCHMARK(BM_WriteSentences);

// The same sentences to a real file in a temporary directory, 10,000 to a file (opened, written
// and closed in each iteration); range(0) is 1 for write-behind, 0 for direct writes.
void BM_WriteSentencesToFile(benchmark::State& state) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quillborrow-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  testing_support::TestHost rig;  // the rest of a host, for the error trap
  runtime::ErrorTrap trap{rig.host};
  platform::LinuxFileSystem host(
      root.c_str(), {}, platform::LinuxFileSystem::Containment::kernel,
      state.range(0) != 0 ? platform::FileWrites::writeBehind : platform::FileWrites::direct);
  runtime::TextFile files{host, trap};
  const std::string_view pieces[] = {"Vanha opettaja",
                                     " ",
                                     "korjaa",
                                     " ",
                                     "rikkin\x84isen py\x94r\x84n",
                                     " ",
                                     "huomenna aamulla",
                                     " ",
                                     "kirjaston portailla"};
  constexpr int kSentences = 10000;
  std::size_t bytes = 0;
  for (auto _ : state) {
    files.open("out.txt", 1, runtime::TextFile::Mode::output);
    for (int i = 0; i < kSentences; ++i) {
      for (std::string_view piece : pieces) {
        files.writeText(1, piece);
        bytes += piece.size();
      }
      files.endLine(1);
      bytes += 2;
    }
    files.close(1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * kSentences);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_WriteSentencesToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One word list of 601 lines read item by item.
void BM_ReadList(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 601; ++i) text += "sana numero " + std::to_string(i) + "\r\n";
  testing_support::TestHost rig;  // the rest of a host, for the error trap
  runtime::ErrorTrap trap{rig.host};
  CountingFileSystem host{text};
  runtime::StringStore strings{trap};
  runtime::TextFile files{host, trap};
  runtime::ItemScanner scanner{files, strings, trap};
  for (auto _ : state) {
    files.open("list.dat", 1, runtime::TextFile::Mode::input);
    int items = 0;
    while (!files.atEnd(1)) {
      benchmark::DoNotOptimize(scanner.readItem(1, runtime::ItemKind::string));
      ++items;
    }
    files.close(1);
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadList);

}  // namespace
