// The built program installed as an install puts it (bin/quillborrow, the lists where the
// build says from the executable) and started elsewhere: the installed lists are found from the
// executable, the lists in the start-up directory's kamat/ win over them, the output file is
// written in the start-up directory and nothing in the installed tree, and a run that finds no
// lists names every place it looked in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "process/child_process.h"
#include "process/process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::ChildOptions;
using testing_support::kListFiles;
using testing_support::makeTempDirectory;
using testing_support::readFile;
using testing_support::writeLists;

const std::string kInstalledWords[5] = {"Nainen", "kirjoittaa", "kirjett\x84", "illalla",
                                        "talossa"};
const std::string kOwnWords[5] = {"Mies", "lukee", "kirjaa", "aamulla", "kotona"};
const std::string kInstalledSentence = "Nainen kirjoittaa kirjett\x84 illalla talossa\r\n";
const std::string kOwnSentence = "Mies lukee kirjaa aamulla kotona\r\n";

// A scratch directory with the program installed in prefix/ (a copy, as an install makes it)
// and an empty start-up directory beside it.
struct Installation {
  // As the system names it (the program finds itself by its real path).
  fs::path root = fs::canonical(makeTempDirectory());
  fs::path prefix = root / "prefix";
  fs::path startup = root / "work";

  Installation() {
    fs::create_directories(prefix / "bin");
    fs::copy_file(QB_BINARY, program());
    writeLists(lists(), kInstalledWords);
    fs::create_directory(startup);
  }
  ~Installation() { fs::remove_all(root); }
  fs::path program() const { return prefix / "bin/quillborrow"; }
  fs::path lists() const { return (prefix / "bin" / QB_LISTS_FROM_EXECUTABLE).lexically_normal(); }
};

TEST(InstalledProcess, FindsItsListsFromTheExecutable) {
  struct Case {
    const char* what;
    std::function<fs::path(Installation&)> prepare;  // the program to start
    std::string sentence;                            // every line of the file before the notice
  };
  const Case cases[] = {
      {"started in an empty directory", [](Installation& in) { return in.program(); },
       kInstalledSentence},
      {"the start-up directory's own kamat/ wins",
       [](Installation& in) {
         writeLists(in.startup / "kamat", kOwnWords);
         return in.program();
       },
       kOwnSentence},
      {"started through a symbolic link from elsewhere",
       [](Installation& in) {
         fs::create_directory(in.root / "links");
         fs::create_symlink(in.program(), in.root / "links/quillborrow");
         return in.root / "links/quillborrow";
       },
       kInstalledSentence},
      {"the installed tree moved to another prefix",
       [](Installation& in) {
         fs::rename(in.prefix, in.root / "moved");
         in.prefix = in.root / "moved";
         return in.program();
       },
       kInstalledSentence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation install;
    ChildOptions options;
    options.program = c.prepare(install).string();
    options.input = "lauseet.txt\n3\n\n";
    const auto result = Child(install.startup.string(), options).wait(60s);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string file = readFile((install.startup / "lauseet.txt").string());
    EXPECT_EQ(file.substr(0, 3 * c.sentence.size()), c.sentence + c.sentence + c.sentence);
    EXPECT_NE(file.find(testing_support::kNotice), std::string::npos);
    // Nothing was written in the installed tree.
    for (const auto& entry : fs::recursive_directory_iterator(install.prefix)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "bin" || name == "share" || name == "quillborrow" || name == "kamat" ||
                  name.ends_with(".dat"))
          << entry.path();
    }
  }
}

TEST(InstalledProcess, FailuresNameThePlacesOfTheLists) {
  struct Case {
    const char* what;
    std::function<void(const Installation&)> spoil;
    std::string answers;
    std::function<std::string(const Installation&)> diagnostic;
  };
  const Case cases[] = {
      {"no lists anywhere", [](const Installation& in) { fs::remove_all(in.lists()); },
       "x.txt\n1\n\n",
       [](const Installation& in) {
         return "quillborrow: kamat/kuka.dat: No word lists in kamat/ or " + in.lists().string() +
                "/ (Path not found, error 76)\n";
       }},
      {"an installed list missing",
       [](const Installation& in) { fs::remove(in.lists() / "milloin.dat"); }, "x.txt\n1\n\n",
       [](const Installation& in) {
         return "quillborrow: " + (in.lists() / "milloin.dat").string() +
                ": No such file or directory (File not found, error 53)\n";
       }},
      {"an output in kamat\\ with the installed lists", [](const Installation&) {},
       "kamat\\kuka.dat\n1\n\n",
       [](const Installation&) {
         return std::string("quillborrow: kamat/kuka.dat: No such file or directory ") +
                "(Path not found, error 76)\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation install;
    c.spoil(install);
    ChildOptions options;
    options.program = install.program().string();
    options.input = c.answers;
    const auto result = Child(install.startup.string(), options).wait(60s);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.diagnostic(install));
    EXPECT_FALSE(fs::exists(install.startup / "x.txt"));
    // The installed list that an output named kamat\kuka.dat would have hit is as it was.
    if (fs::exists(install.lists() / "kuka.dat")) {
      EXPECT_EQ(readFile((install.lists() / "kuka.dat").string()), kInstalledWords[0] + "\r\n");
    }
  }
}

// Started in the installed lists' own directory (which has no kamat/ of its own, so the lists
// are read from their installed place): an output named as one of them is the very file the
// run has read, and is refused as such; the list stays as it was.
TEST(InstalledProcess, AnOutputThatIsAnInstalledListIsRefused) {
  Installation install;
  ChildOptions options;
  options.program = install.program().string();
  options.input = "KUKA.DAT\n1\n\n";
  const auto result = Child(install.lists().string(), options).wait(60s);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "quillborrow: kuka.dat: Read as input by this run (Permission denied, error 70)\n");
  EXPECT_EQ(readFile((install.lists() / "kuka.dat").string()), kInstalledWords[0] + "\r\n");
}

// `cmake --install` of this very build, into a throwaway DESTDIR and under another --prefix:
// everything in its place, and the installed program, started from an empty directory, reads
// the installed lists and writes its file where it was started.
TEST(InstalledProcess, CmakeInstallPutsEverythingInItsPlace) {
  struct Case {
    const char* what;
    std::string destdir;  // below the scratch directory; empty for none
    std::string prefix;   // the same, when it does not start with '/'
  };
  const Case cases[] = {
      {"a DESTDIR with the prefix /usr", "stage", "/usr"},
      {"a prefix of its own", "", "opt/quillborrow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = fs::canonical(makeTempDirectory());
    const std::string prefix = c.prefix[0] == '/' ? c.prefix : (root / c.prefix).string();
    const std::string destdir = c.destdir.empty() ? "" : (root / c.destdir).string();
    std::string command = "DESTDIR='" + destdir;
    command += "' '" QB_CMAKE "' --install '" QB_BUILD_DIR "' --prefix '";
    command += prefix;
    command += "' > '";
    command += (root / "log").string();
    command += "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile((root / "log").string());
    const fs::path installed = destdir + prefix;
    for (const std::string file :
         {"bin/quillborrow", "share/man/man6/quillborrow.6.gz", "share/doc/quillborrow/README.md",
          "share/doc/quillborrow/MANUAL.md", "share/doc/quillborrow/LICENSE"}) {
      EXPECT_TRUE(fs::is_regular_file(installed / file)) << file;
    }
    for (const char* list : kListFiles) {
      EXPECT_EQ(readFile((installed / "share/quillborrow/kamat" / list).string()),
                readFile(std::string(QB_SOURCE_DIR) + "/kamat/" + list))
          << list;
    }
    // The installed lists, and no others, make the sentences.
    writeLists(installed / "share/quillborrow/kamat", kInstalledWords);
    fs::create_directory(root / "work");
    ChildOptions options;
    options.program = (installed / "bin/quillborrow").string();
    options.input = "lauseet.txt\n2\n\n";
    const auto result = Child((root / "work").string(), options).wait(60s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile((root / "work/lauseet.txt").string()).substr(0, kInstalledSentence.size()),
              kInstalledSentence);
    fs::remove_all(root);
  }
}

}  // namespace
