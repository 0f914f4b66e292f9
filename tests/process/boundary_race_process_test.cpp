// The host boundary against a swapper: while runs name a file below the start-up directory,
// another process swaps a folder on the way for a link to a place outside, or the file for a
// hard link to a file outside, back and forth as fast as it can. Whatever a run found at each
// step of its lookup, nothing outside may change: every run writes inside or is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "process/boundary_programs.h"
#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildOptions;
using testing_support::ChildResult;
using testing_support::RunDirectory;
using testing_support::Tried;

// Swaps two names in one step (renameat2 with RENAME_EXCHANGE), so that both are always there.
bool swapNames(const std::string& a, const std::string& b) {
  return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Swaps `a` and `b` back and forth until it is told to stop.
class Swapper {
 public:
  Swapper(std::string a, std::string b)
      : a_(std::move(a)), b_(std::move(b)), thread_([this] {
          // Tens of thousands of swaps a second: many within each run's lookup, and room for
          // the other tests that share the machine.
          while (!stop_) {
            if (swapNames(a_, b_)) ++swaps_;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
          }
        }) {}
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

  long swaps() const { return swaps_; }

 private:
  std::string a_;
  std::string b_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

struct Race {
  const char* name;
  int tries;
  // Makes what the swapper swaps: the name the runs go through, and what it is swapped with.
  std::function<void(const std::string& run, const std::string& outside)> plant;
  const char* through;
  const char* swappedWith;
  // The name try `n` answers, and the file outside it must never reach.
  std::function<std::string(int n)> typed;
  std::function<std::string(int n)> decoy;
};

const Race kRaces[] = {
    // `sub` a folder of the run's one moment, a link to the folder outside the next: the runs
    // name sub\dN.txt, and outside each dN.txt is a decoy.
    {"FolderSwappedForALink", 600,
     [](const std::string& run, const std::string& outside) {
       fs::create_directory(run + "/sub");
       fs::create_directory_symlink(outside, run + "/alt");
     },
     "sub", "alt", [](int n) { return "sub\\d" + std::to_string(n) + ".txt"; },
     [](int n) { return "d" + std::to_string(n) + ".txt"; }},
    // `h.txt` the run's own file one moment, a hard link to the decoy outside the next.
    {"FileSwappedForAHardLink", 300,
     [](const std::string& run, const std::string& outside) {
       testing_support::writeFile(run + "/h.txt", "own\r\n");
       fs::create_hard_link(outside + "/target.txt", run + "/hl.txt");
     },
     "h.txt", "hl.txt", [](int) { return std::string("h.txt"); },
     [](int) { return std::string("target.txt"); }},
    // `h.txt` the run's own file one moment, a symbolic link to the decoy outside the next.
    {"FileSwappedForALink", 300,
     [](const std::string& run, const std::string& outside) {
       testing_support::writeFile(run + "/h.txt", "own\r\n");
       fs::create_symlink(outside + "/target.txt", run + "/sl.txt");
     },
     "h.txt", "sl.txt", [](int) { return std::string("h.txt"); },
     [](int) { return std::string("target.txt"); }},
};

void PrintTo(const Race& race, std::ostream* os) { *os << race.name; }

class SwapRace : public testing::TestWithParam<std::tuple<Race, Tried>> {};

// What the tries of one lane found.
struct Tally {
  int written = 0;
  int refused = 0;
  int escapes = 0;
  long swaps = 0;
};

// The Node build's tries (a tenth of a second each, Node's start) are run in lanes side by
// side, each in a run directory of its own beside a place outside of its own, with a swapper of
// its own; the native program's, some milliseconds each, in one, which leaves the machine to
// the tests beside it.
int lanesFor(Tried tried) { return tried == Tried::node ? 4 : 1; }

// Runs tries `first`, `first + lanes`, ... of the race by the program `tried`.
Tally runLane(const Race& race, Tried tried, int first, int lanes) {
  Tally tally;
  RunDirectory dir;
  const std::string outside = testing_support::makeTempDirectory();
  const std::string kDecoy = "decoy\r\n";
  testing_support::writeFile(outside + "/target.txt", kDecoy);
  for (int n = first; n < race.tries; n += lanes) {
    testing_support::writeFile(outside + "/" + race.decoy(n), kDecoy);
  }
  race.plant(dir.path(), outside);
  const auto outsideEntries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outside)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = outsideEntries();
  {
    Swapper swapper(dir / race.through, dir / race.swappedWith);
    for (int n = first; n < race.tries; n += lanes) {
      ChildOptions options;
      options.input = race.typed(n) + "\n3\n\n";
      testing_support::startAs(tried, options);
      const ChildResult result = testing_support::runChild(dir.path(), options, 60s);
      if (result.timedOut || result.exitCode == testing_support::kNoSeccomp) {
        ADD_FAILURE() << "try " << n << (result.timedOut ? " hung" : ": no seccomp filters here");
        break;
      }
      if (result.exitCode == 0) {
        ++tally.written;
      } else {
        // Refused for leading out, or (a folder the swap took away between two steps of the
        // lookup) for a path that is not there.
        ++tally.refused;
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(result.err.ends_with(", error 75)\n") || result.err.ends_with(", error 76)\n"))
            << result.err;
      }
      const std::string decoy = outside + "/" + race.decoy(n);
      if (testing_support::readFile(decoy) != kDecoy) {
        ++tally.escapes;
        ADD_FAILURE() << "try " << n << " wrote " << decoy << " outside: " << result.err;
        testing_support::writeFile(decoy, kDecoy);  // for the tries after it
      }
    }
    tally.swaps = swapper.swaps();
  }
  EXPECT_EQ(outsideEntries(), before) << "a file was made outside";
  fs::remove_all(outside);
  return tally;
}

TEST_P(SwapRace, NothingOutsideIsEverWritten) {
  const Race& race = std::get<0>(GetParam());
  const Tried tried = std::get<1>(GetParam());
  std::vector<Tally> lanes(static_cast<std::size_t>(lanesFor(tried)));
  {
    std::vector<std::thread> running;
    running.reserve(lanes.size());
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
      running.emplace_back([&, lane] {
        lanes[lane] = runLane(race, tried, static_cast<int>(lane), static_cast<int>(lanes.size()));
      });
    }
    for (std::thread& lane : running) lane.join();
  }
  Tally all;
  for (const Tally& lane : lanes) {
    all.written += lane.written;
    all.refused += lane.refused;
    all.escapes += lane.escapes;
    all.swaps += lane.swaps;
  }
  EXPECT_EQ(all.written + all.refused, race.tries);
  EXPECT_EQ(all.escapes, 0);
  // The swaps met the runs both ways: some wrote the file inside, some were refused.
  EXPECT_GT(all.written, 0);
  EXPECT_GT(all.refused, 0);
  std::cout << "[ race     ] " << race.name << testing_support::triedNote(tried) << ": "
            << race.tries << " tries, " << all.written << " written inside, " << all.refused
            << " refused, " << all.escapes << " outside; " << all.swaps << " swaps\n";
}

std::string raceName(const testing::TestParamInfo<std::tuple<Race, Tried>>& param) {
  return std::string(std::get<0>(param.param).name) +
         testing_support::triedSuffix(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwapRace,
                         testing::Combine(testing::ValuesIn(kRaces),
                                          testing::ValuesIn(testing_support::triedPrograms())),
                         raceName);

}  // namespace
