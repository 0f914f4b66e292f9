// Where the word lists are read from, through the file service as the program opens them:
// kamat/ in the start-up directory first, then the installed place, else nowhere (a refusal
// naming every place looked in); a directory chosen alone; and every write in the start-up
// directory, wherever the lists come from.
#include "platform/list_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/memory/memory_file_system.h"
#include "runtime/error_trap.h"
#include "runtime/text_file.h"
#include "support/read_channel.h"
#include "support/test_host.h"

namespace {

using platform::FileFailure;
using platform::ListFiles;
using platform::ListSource;
using platform::MemoryFileSystem;
using runtime::TextFile;
using Mode = runtime::TextFile::Mode;
using Prepare = std::function<void(MemoryFileSystem&)>;

constexpr const char* kInstalled = "/inst/kamat";

// A start-up directory in memory and the places the host could open, by host path; a place not
// prepared is missing, as a directory that is not there is on a real host.
struct Rig {
  testing_support::TestHost host;
  std::map<std::string, Prepare> places;
  std::map<std::string, MemoryFileSystem*> opened;  // the place chosen, when it is one
  ListFiles files{host.files};

  void choose(const ListSource& source, const std::string& installed = kInstalled) {
    files.choose(
        source,
        [this](const std::string& path) {
          auto place = std::make_unique<MemoryFileSystem>();
          if (const auto known = places.find(path); known != places.end()) {
            known->second(*place);
          } else {
            for (auto op :
                 {MemoryFileSystem::Operation::list, MemoryFileSystem::Operation::openRead}) {
              place->fail(op, "", FileFailure::pathNotFound, 0, "No such file or directory");
            }
          }
          opened[path] = place.get();
          return ListFiles::Place{std::move(place), path + "/"};
        },
        installed);
    // A place not chosen is gone.
    std::erase_if(opened,
                  [this](const auto& place) { return place.first + "/" != files.chosen(); });
  }

  // Runs `statement` on a file service over the files; the diagnostic it ended with, if any.
  std::string run(const std::function<void(TextFile&)>& statement) {
    runtime::ErrorTrap trap(host.host);
    TextFile text(files, trap);
    trap.run([&] {
      trap.setHandler([&] { trap.endProgram(); });
      statement(text);
    });
    return host.streams.diagnostics();
  }

  // The bytes of kamat\kuka.dat as the program reads them, or the diagnostic of the failure.
  std::string firstList() {
    std::string bytes;
    const std::string diagnostic = run([&bytes](TextFile& text) {
      text.open("kamat\\kuka.dat", 1, Mode::input);
      bytes = testing_support::readChannel(text, 1);
      text.close(1);
    });
    return diagnostic.empty() ? bytes : diagnostic;
  }
};

Prepare listsSaying(const std::string& word) {
  return [word](MemoryFileSystem& fs) { fs.addFile("kuka.dat", word + "\r\n"); };
}

TEST(ListFiles, TheSearchTakesTheStartupListsThenTheInstalledOnes) {
  struct Case {
    const char* what;
    ListSource source;
    Prepare startup;
    std::map<std::string, Prepare> places;
    std::string installed;  // the host's installed place
    std::string chosen;
    std::string read;  // what kamat\kuka.dat gives: its bytes, or the diagnostic
  };
  const Prepare own = [](MemoryFileSystem& fs) { fs.addFile("kamat/kuka.dat", "own\r\n"); };
  const Prepare nothing = [](MemoryFileSystem&) {};
  const std::map<std::string, Prepare> installed = {{kInstalled, listsSaying("installed")}};
  const Case cases[] = {
      {"the user's own lists win", ListSource::search(), own, installed, kInstalled, "kamat/",
       "own\r\n"},
      {"in any letter case", ListSource::search(),
       [](MemoryFileSystem& fs) { fs.addFile("KAMAT/kuka.dat", "own\r\n"); }, installed, kInstalled,
       "kamat/", "own\r\n"},
      {"an empty kamat/ is the user's too", ListSource::search(),
       [](MemoryFileSystem& fs) { fs.addDirectory("kamat"); }, installed, kInstalled, "kamat/",
       "quillborrow: kamat/kuka.dat: File not found (error 53)\n"},
      {"a file named kamat holds no lists", ListSource::search(),
       [](MemoryFileSystem& fs) { fs.addFile("kamat", "x"); }, installed, kInstalled,
       "/inst/kamat/", "installed\r\n"},
      {"no kamat/: the installed lists", ListSource::search(), nothing, installed, kInstalled,
       "/inst/kamat/", "installed\r\n"},
      {"a failure in the installed lists names them there",
       ListSource::search(),
       nothing,
       {{kInstalled,
         [](MemoryFileSystem& fs) {
           fs.addFile("kuka.dat", "x\r\n");
           fs.fail(MemoryFileSystem::Operation::read, "kuka.dat", FileFailure::deviceError, 0,
                   "Input/output error");
         }}},
       kInstalled,
       "/inst/kamat/",
       "quillborrow: /inst/kamat/kuka.dat: Input/output error (Device I/O error, error 57)\n"},
      {"nowhere: every place looked in is named",
       ListSource::search(),
       nothing,
       {},
       kInstalled,
       "",
       "quillborrow: kamat/kuka.dat: No word lists in kamat/ or /inst/kamat/ "
       "(Path not found, error 76)\n"},
      {"nowhere, with no installed place known", ListSource::search(), nothing, installed, "", "",
       "quillborrow: kamat/kuka.dat: No word lists in kamat/ (Path not found, error 76)\n"},
      {"a chosen directory over the user's own lists",
       ListSource::only("mine"),
       own,
       {{"mine", listsSaying("mine")}},
       kInstalled,
       "mine/",
       "mine\r\n"},
      {"a chosen directory that is missing: it alone", ListSource::only("/gone"), own, installed,
       kInstalled, "/gone/",
       "quillborrow: /gone/kuka.dat: No such file or directory (Path not found, error 76)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    c.startup(rig.host.files);
    rig.places = c.places;
    rig.choose(c.source, c.installed);
    EXPECT_EQ(rig.files.chosen(), c.chosen);
    EXPECT_EQ(rig.firstList(), c.read);
    EXPECT_EQ(rig.host.files.openHandles(), 0);
    for (const auto& [path, place] : rig.opened) EXPECT_EQ(place->openHandles(), 0) << path;
  }
}

// A list read from the place while a file is written: both hosts give out the same handle
// numbers, and each transfer reaches its own; the file lands in the start-up directory.
TEST(ListFiles, WhileAListIsReadFromThePlaceTheOutputGoesToTheStartupDirectory) {
  Rig rig;
  rig.host.files.addFile("kamat/kuka.dat", "own\r\n");
  rig.places = {{"mine", listsSaying("mine")}};
  rig.choose(ListSource::only("mine"));
  const std::string diagnostic = rig.run([](TextFile& text) {
    text.open("kamat\\kuka.dat", 1, Mode::input);
    text.open("kamat\\out.txt", 2, Mode::output);
    for (int b = text.readByte(1); b != TextFile::kEnd; b = text.readByte(1)) {
      text.writeText(2, std::string(1, static_cast<char>(b)));
    }
    text.close({1, 2});
  });
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(rig.host.files.contents("kamat/out.txt"), "mine\r\n");
  EXPECT_EQ(rig.host.files.contents("kamat/kuka.dat"), "own\r\n");
  EXPECT_FALSE(rig.opened["mine"]->exists("out.txt"));
  EXPECT_EQ(rig.opened["mine"]->creates(), 0);
  EXPECT_EQ(rig.host.files.openHandles(), 0);
  EXPECT_EQ(rig.opened["mine"]->openHandles(), 0);
  // The output's name was looked up and created under the start-up directory's lock.
  ASSERT_FALSE(rig.host.files.underLock().empty());
  EXPECT_EQ(rig.host.files.underLock().front(), "lock kamat");
  EXPECT_FALSE(rig.host.files.directoryLocked());
  EXPECT_TRUE(rig.opened["mine"]->underLock().empty());
}

TEST(ListFiles, NoWriteReachesTheInstalledPlace) {
  Rig rig;
  rig.places = {{kInstalled, listsSaying("installed")}};
  rig.choose(ListSource::search());
  ASSERT_EQ(rig.files.chosen(), "/inst/kamat/");
  // kamat/ reads as the installed lists' directory, but the start-up directory has none to
  // write in.
  EXPECT_EQ(rig.run([](TextFile& text) { text.open("kamat\\kuka.dat", 1, Mode::output); }),
            "quillborrow: kamat/kuka.dat: Path not found (error 76)\n");
  MemoryFileSystem& place = *rig.opened[kInstalled];
  EXPECT_EQ(place.contents("kuka.dat"), "installed\r\n");
  EXPECT_EQ(place.creates(), 0);
  EXPECT_EQ(place.writes(), 0);
  EXPECT_EQ(place.truncates(), 0);
  EXPECT_FALSE(rig.host.files.exists("kamat"));
}

}  // namespace
