// The file service over the in-memory file system: reading and the end rule, writing through
// the buffer, the checks of opening, the host failure table, character devices.
#include "runtime/text_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/message_table.h"
#include "support/printers.h"
#include "support/raised_error.h"
#include "support/read_channel.h"
#include "support/test_host.h"

namespace error = runtime::error;

namespace {

using platform::FileFailure;
using platform::MemoryFileSystem;
using testing_support::raisedError;
using Mode = runtime::TextFile::Mode;

struct TextFile : ::testing::Test {
  testing_support::TestHost rig;
  runtime::ErrorTrap trap{rig.host};
  runtime::TextFile files{rig.files, trap};

  int error(const std::function<void()>& statement) { return raisedError(trap, statement); }

  // Every byte of channel 1 up to the end, as read by readByte.
  std::string readAll() { return testing_support::readChannel(files, 1); }
};

TEST_F(TextFile, ReadsUpToTheEndRule) {
  struct Case {
    std::string contents;
    std::string bytes;  // what readByte delivers
  };
  const Case cases[] = {
      {"ab\r\n", "ab\r\n"},
      {"ab", "ab"},  // no final line end
      {"ab\x1A"
       "cd\r\n",
       "ab"},  // 0x1A ends the data
      {"\x1A", ""},
      {"", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // no byte is translated
      {"\x84\x94\xFF", "\x84\x94\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "contents=" << testing::PrintToString(c.contents));
    rig.files.addFile("f.txt", c.contents);
    files.open("f.txt", 1, Mode::input);
    EXPECT_EQ(files.atEnd(1), c.bytes.empty());
    EXPECT_EQ(readAll(), c.bytes);
    EXPECT_TRUE(files.atEnd(1));
    EXPECT_EQ(files.readByte(1), runtime::TextFile::kEnd);  // the end is final
    files.close(1);
  }
}

TEST_F(TextFile, AtEndNeverConsumesAndPutBackRepeatsTheByte) {
  rig.files.addFile("f.txt", "xy");
  files.open("f.txt", 1, Mode::input);
  EXPECT_FALSE(files.atEnd(1));
  EXPECT_FALSE(files.atEnd(1));
  EXPECT_EQ(files.readByte(1), 'x');
  files.putBack(1);
  EXPECT_EQ(files.readByte(1), 'x');
  EXPECT_EQ(files.readByte(1), 'y');
  EXPECT_TRUE(files.atEnd(1));
}

TEST_F(TextFile, OneHostReadPer512BytesConsumed) {
  rig.files.addFile("big.txt", std::string(1300, 'a'));
  files.open("big.txt", 1, Mode::input);
  for (int i = 0; i < 512; ++i) files.readByte(1);
  EXPECT_EQ(rig.files.reads(), 1);
  EXPECT_FALSE(files.atEnd(1));  // the refill for byte 513
  EXPECT_EQ(rig.files.reads(), 2);
  EXPECT_EQ(readAll().size(), 1300u - 512u);
  EXPECT_EQ(rig.files.reads(), 4);  // 512, 512, 276, and the empty read at the end
}

TEST_F(TextFile, WritesGoOutIn512ByteBlocksAndAtClose) {
  files.open("out.txt", 1, Mode::output);
  files.writeText(1, std::string(512, 'a'));
  EXPECT_EQ(rig.files.writes(), 0);
  files.writeText(1, "b");  // the 513th byte sends the first 512
  EXPECT_EQ(rig.files.writeSizes(), std::vector<std::size_t>{512});
  files.close(1);
  EXPECT_EQ(rig.files.writeSizes(), (std::vector<std::size_t>{512, 1}));
  EXPECT_EQ(rig.files.contents("out.txt"), std::string(512, 'a') + "b");
  EXPECT_EQ(rig.files.openHandles(), 0);
}

// Bytes made in place in the buffer go out exactly as the same bytes written: room is given
// only where writeText would take them without a host call, and never to a device, an input
// channel or a channel that is not open.
TEST_F(TextFile, RoomInTheBufferIsFilledInPlace) {
  EXPECT_EQ(files.outputRoom(1, 1), nullptr);
  files.open("out.txt", 1, Mode::output);
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    const std::string line =
        std::string(static_cast<std::size_t>(30 + i), static_cast<char>('a' + i)) + "\r\n";
    char* room = files.outputRoom(1, line.size());
    if (room == nullptr) {
      files.writeText(1, line);
    } else {
      line.copy(room, line.size());
      files.commitText(1, line.size());
    }
    expected += line;
    EXPECT_EQ(rig.files.writes(), static_cast<int>((expected.size() - 1) / 512)) << i;
  }
  EXPECT_EQ(files.outputRoom(1, 513), nullptr);
  files.close(1);
  EXPECT_EQ(rig.files.contents("out.txt"), expected);

  files.open("out.txt", 1, Mode::output);
  ASSERT_NE(files.outputRoom(1, 512), nullptr);
  files.commitText(1, 512);
  EXPECT_EQ(files.outputRoom(1, 1), nullptr);  // full: the next bytes send it first
  files.close(1);
  rig.files.addDevice("dev", "");
  files.open("dev", 2, Mode::output);
  files.open("out.txt", 3, Mode::input);
  EXPECT_EQ(files.outputRoom(2, 1), nullptr);
  EXPECT_EQ(files.outputRoom(3, 1), nullptr);
}

TEST_F(TextFile, LinesAreNeverBrokenAndNothingIsAppendedAtClose) {
  files.open("out.txt", 1, Mode::output);
  const std::string line(300, 'x');
  files.writeText(1, line.substr(0, 100));
  files.writeText(1, line.substr(100));
  files.endLine(1);
  files.writeText(1, "\x1A\x84");  // written as they are
  files.close(1);
  EXPECT_EQ(rig.files.contents("out.txt"), line + "\r\n\x1A\x84");
}

TEST_F(TextFile, AnExistingFileIsReplaced) {
  rig.files.addFile("out.txt", std::string(2000, 'z'));
  files.open("out.txt", 1, Mode::output);
  files.writeText(1, "one line");
  files.endLine(1);
  files.close(1);
  EXPECT_EQ(rig.files.contents("out.txt"), "one line\r\n");
  EXPECT_EQ(rig.files.creates(), 0);  // opened, not created anew
  EXPECT_EQ(rig.files.truncates(), 1);

  // Opened and closed without text: left empty.
  rig.files.addFile("out.txt", std::string(2000, 'z'));
  files.open("out.txt", 1, Mode::output);
  files.close(1);
  EXPECT_EQ(rig.files.contents("out.txt"), "");
}

TEST_F(TextFile, ClosingIsQuietForChannelsThatAreNotOpen) {
  files.close(1);
  files.close({1, 2, 255, 0, 300});
  files.closeAll();
  rig.files.addFile("a", "x");
  files.open("a", 7, Mode::input);
  files.close({1, 7});
  EXPECT_FALSE(files.isOpen(7));
  files.open("a", 7, Mode::input);  // the number can be opened again
  EXPECT_TRUE(files.isOpen(7));
}

TEST_F(TextFile, OpeningChecksInTheirOrder) {
  rig.files.addFile("kamat/kuka.dat", "x");
  rig.files.addFile("open.txt", "x");
  files.open("open.txt", 1, Mode::input);
  struct Case {
    std::string name;
    int channel;
    Mode mode;
    int error;
  };
  const Case cases[] = {
      {"", 1, Mode::input, error::badFileNameOrNumber},
      {"", 0, Mode::input, error::badFileNameOrNumber},
      {"sentences.txt", 0, Mode::output,
       error::badFileName},  // the name is checked before the channel
      {"lpt1:", 0, Mode::output, error::badFileNameOrNumber},  // a device after the channel checks
      {"lpt1:", 1, Mode::output, error::fileAlreadyOpen},
      {"lpt1:", 2, Mode::output, error::deviceUnavailable},
      {"LPT1:", 2, Mode::input, error::deviceUnavailable},
      {"x", 256, Mode::input, error::badFileNameOrNumber},
      {"x", -1, Mode::input, error::badFileNameOrNumber},
      {"kamat\\kuka.dat", 1, Mode::input, error::fileAlreadyOpen},  // the channel is in use
      {"OPEN.TXT", 2, Mode::output, error::fileAlreadyOpen},  // the same file is open on channel 1
      {"c:\\open.txt", 3, Mode::output, error::fileAlreadyOpen},
      {"a?b", 2, Mode::input, error::badFileName},
      {"d:x", 2, Mode::input, error::deviceUnavailable},
      {"nodir\\kuka.dat", 2, Mode::input, error::pathNotFound},
      {"nodir\\x.txt", 2, Mode::output, error::pathNotFound},
      {"kamat\\tekee.dat", 2, Mode::input, error::fileNotFound},
      {"open.txt\\x", 2, Mode::input, error::pathNotFound},   // a file where a directory should be
      {"kamat", 2, Mode::input, error::pathFileAccessError},  // a directory where a file should be
      {"kamat", 2, Mode::output, error::pathFileAccessError},
      {"\\", 2, Mode::input, error::pathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "name=" << testing::PrintToString(c.name) << " channel=" << c.channel);
    EXPECT_EQ(error([&] { files.open(c.name, c.channel, c.mode); }), c.error);
    EXPECT_FALSE(files.isOpen(2));  // a failed open leaves no channel behind
  }
  // The same file twice for input is allowed.
  EXPECT_EQ(error([&] { files.open("open.txt", 2, Mode::input); }), 0);
  EXPECT_EQ(rig.files.openHandles(), 2);
}

TEST_F(TextFile, ChannelAndModeErrors) {
  rig.files.addFile("in.txt", "x");
  files.open("in.txt", 1, Mode::input);
  files.open("out.txt", 2, Mode::output);
  struct Case {
    const char* what;
    std::function<void()> statement;
    int error;
  };
  const Case cases[] = {
      {"atEnd on output", [&] { files.atEnd(2); }, error::badFileMode},
      {"write to input", [&] { files.writeText(1, "x"); }, error::badFileMode},
      {"line end to input", [&] { files.endLine(1); }, error::badFileMode},
      {"read from output", [&] { files.readByte(2); }, error::inputPastEnd},
      {"atEnd not open", [&] { files.atEnd(3); }, error::badFileNameOrNumber},
      {"read not open", [&] { files.readByte(3); }, error::badFileNameOrNumber},
      {"write not open", [&] { files.writeText(3, "x"); }, error::badFileNameOrNumber},
      {"write channel 0", [&] { files.writeText(0, "x"); }, error::badFileNameOrNumber},
      {"put back not open", [&] { files.putBack(256); }, error::badFileNameOrNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error(c.statement), c.error);
  }
  EXPECT_TRUE(files.isOpen(1));
  EXPECT_TRUE(files.isOpen(2));
}

TEST_F(TextFile, HostFailuresMapThroughOneTable) {
  using Op = MemoryFileSystem::Operation;
  struct Case {
    Op operation;
    FileFailure failure;
    Mode mode;
    bool existing;  // the file exists before the open
    int error;
    bool openAfter;  // the channel is still open after the error
  };
  const Case cases[] = {
      {Op::openRead, FileFailure::accessDenied, Mode::input, true, error::pathFileAccessError,
       false},
      {Op::openRead, FileFailure::locked, Mode::input, true, error::permissionDenied, false},
      {Op::openRead, FileFailure::noFreeHandle, Mode::input, true, error::fileNotFound, false},
      {Op::openRead, FileFailure::other, Mode::input, true, error::fileNotFound, false},
      {Op::openRead, FileFailure::deviceError, Mode::input, true, error::deviceIoError, false},
      {Op::openRead, FileFailure::pathNotFound, Mode::input, true, error::pathNotFound, false},
      {Op::openWrite, FileFailure::accessDenied, Mode::output, true, error::pathFileAccessError,
       false},
      {Op::openWrite, FileFailure::locked, Mode::output, true, error::permissionDenied, false},
      {Op::openWrite, FileFailure::noFreeHandle, Mode::output, true, error::tooManyFiles, false},
      {Op::openWrite, FileFailure::other, Mode::output, true, error::tooManyFiles, false},
      {Op::openWrite, FileFailure::deviceError, Mode::output, true, error::deviceIoError, false},
      {Op::create, FileFailure::noRoom, Mode::output, false, error::tooManyFiles, false},
      {Op::create, FileFailure::noFreeHandle, Mode::output, false, error::tooManyFiles, false},
      {Op::create, FileFailure::accessDenied, Mode::output, false, error::pathFileAccessError,
       false},
      {Op::create, FileFailure::locked, Mode::output, false, error::permissionDenied, false},
      {Op::create, FileFailure::deviceError, Mode::output, false, error::deviceIoError, false},
      {Op::read, FileFailure::deviceError, Mode::input, true, error::deviceIoError, true},
      {Op::read, FileFailure::accessDenied, Mode::input, true, error::pathFileAccessError, true},
      {Op::read, FileFailure::locked, Mode::input, true, error::permissionDenied, true},
      {Op::read, FileFailure::other, Mode::input, true, error::deviceIoError, true},
      {Op::write, FileFailure::noRoom, Mode::output, true, error::diskFull,
       false},  // Disk full frees it
      {Op::write, FileFailure::other, Mode::output, true, error::diskFull, false},
      {Op::write, FileFailure::deviceError, Mode::output, true, error::deviceIoError, true},
      {Op::write, FileFailure::accessDenied, Mode::output, true, error::pathFileAccessError, true},
      {Op::write, FileFailure::locked, Mode::output, true, error::permissionDenied, true},
      {Op::truncate, FileFailure::locked, Mode::output, true, error::permissionDenied, true},
      {Op::truncate, FileFailure::deviceError, Mode::output, true, error::deviceIoError, true},
      // What the host held back fails to reach the file when the channel is closed.
      {Op::flush, FileFailure::noRoom, Mode::output, true, error::diskFull, false},
      {Op::flush, FileFailure::deviceError, Mode::output, true, error::deviceIoError, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "operation=" << testing::PrintToString(c.operation)
                                    << " failure=" << testing::PrintToString(c.failure));
    testing_support::TestHost host;
    runtime::ErrorTrap localTrap{host.host};
    runtime::TextFile local{host.files, localTrap};
    if (c.existing) host.files.addFile("f.txt", "abc");
    host.files.fail(c.operation, "f.txt", c.failure);
    const int got = raisedError(localTrap, [&] {
      local.open("f.txt", 1, c.mode);
      if (c.mode == Mode::input) {
        local.readByte(1);
      } else {
        local.writeText(1, "xyz");
        local.close(1);
      }
    });
    EXPECT_EQ(got, c.error);
    EXPECT_EQ(local.isOpen(1), c.openAfter);
    EXPECT_EQ(host.files.openHandles(), c.openAfter ? 1 : 0);
  }
}

// A host may hold written buffers back: a raised error has it store them before the error is
// handled, and closing after the last buffer. A failure to store them is reported by the close,
// and does not take the place of the error being raised.
TEST(TextFileHoldBack, WhatTheHostHoldsBackIsStoredBeforeTheHandlerAndAtClose) {
  for (const bool storingFails : {false, true}) {
    SCOPED_TRACE(storingFails ? "storing fails" : "storing works");
    testing_support::TestHost host;
    runtime::ErrorTrap trap{host.host};
    runtime::TextFile files{host.files, trap};
    if (storingFails) {
      host.files.fail(MemoryFileSystem::Operation::flush, "out.txt", FileFailure::deviceError);
    }
    std::vector<int> storedBeforeHandler;
    int handledError = 0;
    const int exitCode = trap.run([&] {
      trap.setHandler([&] {
        storedBeforeHandler = host.files.flushes();
        handledError = trap.currentErrorCode();
      });
      files.open("out.txt", 1, Mode::output);
      files.writeText(1, std::string(600, 'a'));  // one buffer written, 88 bytes waiting
      trap.raiseError(error::illegalFunctionCall);
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(handledError, error::illegalFunctionCall);
    EXPECT_EQ(storedBeforeHandler, std::vector<int>{1});
    // (The close's error is raised in turn, and tries once more before it is reported.)
    const std::vector<int> stored =
        storingFails ? std::vector<int>{1, 2, 2} : std::vector<int>{1, 2};
    EXPECT_EQ(host.files.flushes(), stored);
    EXPECT_EQ(host.files.contents("out.txt"), std::string(600, 'a'));
    EXPECT_EQ(host.streams.diagnostics().find("(error 57)") != std::string::npos, storingFails)
        << host.streams.diagnostics();
  }
}

TEST_F(TextFile, DiskFullFreesTheChannel) {
  rig.files.setSpaceLeft(700);
  files.open("out.txt", 1, Mode::output);
  files.writeText(1, std::string(1024, 'a'));  // the first block fits
  EXPECT_EQ(error([&] { files.writeText(1, "b"); }), error::diskFull);
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_EQ(rig.files.openHandles(), 0);
  EXPECT_EQ(rig.files.contents("out.txt"), std::string(700, 'a'));  // what reached the disk stays
  EXPECT_EQ(error([&] { files.writeText(1, "b"); }), error::badFileNameOrNumber);
  rig.files.setSpaceLeft(1000);
  files.open("out.txt", 1, Mode::output);  // free to be opened again
  EXPECT_TRUE(files.isOpen(1));
}

TEST_F(TextFile, LooksNamesUpWithoutRegardToCase) {
  rig.files.addFile("Kamat/Kuka.DAT", "mixed");
  rig.files.addFile("MANY/x.dat", "upper");
  rig.files.addFile("MANY/X.DAT", "upper x");
  rig.files.addFile("MANY/X.dat", "mixed x");
  rig.files.addFile("many/x.dat", "lower dir");
  struct Case {
    std::string name;
    std::string contents;
  };
  const Case cases[] = {
      {"kamat\\kuka.dat", "mixed"},
      {"KAMAT\\KUKA.DAT", "mixed"},
      {"many\\x.dat", "lower dir"},  // spelt exactly as typed
      {"MANY\\x.dat", "upper"},
      {"Many\\X.dat", "mixed x"},  // no exact directory: the first in byte order, MANY
      {"Many\\x.DAT", "upper x"},  // no exact file: X.DAT comes before X.dat and x.dat
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.open(c.name, 1, Mode::input);
    EXPECT_EQ(readAll(), c.contents);
    files.close(1);
  }
}

TEST_F(TextFile, OutputTakesItsHostNameFromTheNameAsTyped) {
  rig.files.addFile("Existing.Txt", "old");
  rig.files.addDirectory("Out");
  struct Case {
    std::string name;
    std::string hostPath;
  };
  const Case cases[] = {
      {"sentences", "sentence.s"},
      {"Out.TXT", "Out.TXT"},
      {"existing.txt", "Existing.Txt"},  // an existing file is used under its host name
      {"out\\new file.txtx", "Out/new file.txt"},
      {"\\kamat\\..\\top.txt", "top.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.open(c.name, 1, Mode::output);
    files.writeText(1, "new");
    files.close(1);
    EXPECT_TRUE(rig.files.isFile(c.hostPath));
    EXPECT_EQ(rig.files.contents(c.hostPath), "new");
  }
  EXPECT_FALSE(rig.files.exists("existing.txt"));
}

// The name of a file to write is looked up and created under the lock of its directory, which
// is given up once the file is open, and also when the open is refused: a lock left behind
// would hold every later run up. Input takes no lock.
TEST_F(TextFile, OutputIsLookedUpAndCreatedUnderTheLockOfItsDirectory) {
  rig.files.addDirectory("Out");
  files.open("out\\new.txt", 1, Mode::output);
  EXPECT_FALSE(rig.files.directoryLocked());
  EXPECT_EQ(rig.files.underLock(),
            (std::vector<std::string>{"lock Out", "list Out", "openWrite Out/new.txt",
                                      "create Out/new.txt", "openWrite Out/new.txt"}));
  files.close(1);

  rig.files.fail(MemoryFileSystem::Operation::openWrite, "", FileFailure::locked);
  EXPECT_EQ(error([&] { files.open("held.txt", 1, Mode::output); }), error::permissionDenied);
  EXPECT_FALSE(rig.files.directoryLocked()) << "the lock outlived the refusal";
  rig.files.clearFailures();

  const std::size_t before = rig.files.underLock().size();
  rig.files.addFile("in.txt", "x");
  files.open("in.txt", 2, Mode::input);
  EXPECT_EQ(rig.files.underLock().size(), before);
}

TEST_F(TextFile, CharacterDevicesAreReadByteByByteAndWrittenThroughTheBuffer) {
  rig.files.addDevice("dev",
                      "ab\x1A"
                      "c");
  files.open("dev", 1, Mode::input);
  EXPECT_TRUE(files.isCharacterDevice(1));
  EXPECT_EQ(readAll(),
            "ab\x1A"
            "c");  // 0x1A is data on a device
  EXPECT_EQ(rig.files.reads(), 5);
  files.close(1);

  // Output goes out a whole buffer at a time, as to a disk file, but raw: 0x1A is dropped.
  files.open("dev", 1, Mode::output);
  files.writeText(1, "x\x1Ay");
  files.endLine(1);
  files.endStatement(1);
  EXPECT_EQ(rig.files.contents("dev"), "");
  const std::string block(600, 'b');
  files.writeText(1, block);
  EXPECT_EQ(rig.files.contents("dev"), "xy\r\n" + block.substr(0, 508));
  files.close(1);
  EXPECT_EQ(rig.files.contents("dev"), "xy\r\n" + block);
  EXPECT_EQ(rig.files.truncates(), 0);
  EXPECT_EQ(rig.files.writeSizes(), (std::vector<std::size_t>{512, 92}));
}

TEST_F(TextFile, AbandonedStatementWritesTheDeviceOutputOnceAndEndClosesAll) {
  rig.files.addDevice("dev");
  std::string shown;
  const int code = trap.run([&] {
    trap.setHandler([&] {
      shown = rig.files.contents("dev");
      trap.endProgram();
    });
    files.open("dev", 1, Mode::output);
    files.open("disk.txt", 2, Mode::output);
    files.writeText(2, "buffered");
    files.writeText(1, "pq");
    trap.raiseError(error::illegalFunctionCall);
  });
  EXPECT_EQ(code, runtime::exitcode::failure);
  EXPECT_EQ(shown, "pq");                                 // the abandon list wrote it
  EXPECT_EQ(rig.files.contents("disk.txt"), "buffered");  // the end list closed channel 2
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(rig.files.openHandles(), 0);
}

// The diagnostic names a file by the path the host was given (its spelling found without regard
// to case, the rest as typed), or by the name as typed when no host path was reached, and quotes
// the host's reason for a refusal.
TEST_F(TextFile, TheDiagnosticNamesTheHostPathAndTheHostReason) {
  using Op = MemoryFileSystem::Operation;
  struct Case {
    const char* what;
    std::function<void(platform::MemoryFileSystem&)> prepare;
    std::function<void(runtime::TextFile&)> statement;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"a missing directory", [](platform::MemoryFileSystem&) {},
       [](runtime::TextFile& f) { f.open("Kamat\\Tekee.dat", 1, Mode::input); },
       "quillborrow: Kamat/Tekee.dat: Path not found (error 76)\n"},
      {"a missing file in a directory spelt otherwise",
       [](platform::MemoryFileSystem& fs) { fs.addFile("KAMAT/kuka.dat", "x"); },
       [](runtime::TextFile& f) { f.open("kamat\\tekee.dat", 1, Mode::input); },
       "quillborrow: KAMAT/tekee.dat: File not found (error 53)\n"},
      {"a refusal in the host's words",
       [](platform::MemoryFileSystem& fs) {
         fs.addFile("kamat/kuka.dat", "x");
         fs.fail(Op::openRead, "kamat/kuka.dat", FileFailure::accessDenied, 0, "Permission denied");
       },
       [](runtime::TextFile& f) { f.open("kamat\\kuka.dat", 1, Mode::input); },
       "quillborrow: kamat/kuka.dat: Permission denied (Path/File access error, error 75)\n"},
      {"a full disk in the host's words",
       [](platform::MemoryFileSystem& fs) {
         fs.fail(Op::write, "OUT.TXT", FileFailure::noRoom, 0, "No space left on device");
       },
       [](runtime::TextFile& f) {
         f.open("OUT.TXT", 1, Mode::output);
         f.writeText(1, std::string(600, 'x'));
       },
       "quillborrow: OUT.TXT: No space left on device (Disk full, error 61)\n"},
      {"a name that is no name", [](platform::MemoryFileSystem&) {},
       [](runtime::TextFile& f) { f.open("a?b", 1, Mode::output); },
       "quillborrow: a?b: Bad file name (error 64)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestHost host;
    runtime::ErrorTrap localTrap(host.host);
    runtime::TextFile local(host.files, localTrap);
    c.prepare(host.files);
    const int code = localTrap.run([&] {
      localTrap.setHandler([&] { localTrap.endProgram(); });
      c.statement(local);
    });
    EXPECT_EQ(code, runtime::exitcode::failure);
    EXPECT_EQ(host.streams.diagnostics(), c.diagnostic);
  }
}

TEST(TextFileErrorTable, EveryFailureHasANumberForEveryOperation) {
  using runtime::FileOperation;
  for (int op = 0; op <= static_cast<int>(FileOperation::truncate); ++op) {
    for (int f = 1; f <= static_cast<int>(FileFailure::other); ++f) {
      const int number =
          runtime::fileErrorNumber(static_cast<FileOperation>(op), static_cast<FileFailure>(f));
      EXPECT_GE(number, error::badFileNameOrNumber) << op << " " << f;
      EXPECT_LE(number, error::pathNotFound) << op << " " << f;
    }
  }
  EXPECT_EQ(runtime::fileErrorNumber(FileOperation::openInput, FileFailure::notFound),
            error::fileNotFound);
  EXPECT_EQ(runtime::fileErrorNumber(FileOperation::write, FileFailure::none),
            error::diskFull);  // short
}

}  // namespace
