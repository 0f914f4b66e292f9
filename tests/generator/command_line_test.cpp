#include "generator/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/printers.h"

namespace {

using generator::CommandLine;
using Action = CommandLine::Action;

TEST(CommandLine, WhatTheArgumentsAskFor) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    const char* refused;
  } cases[] = {
      {{}, Action::run, ""},
      {{"--help"}, Action::help, ""},
      {{"-h"}, Action::help, ""},
      {{"--version"}, Action::version, ""},
      {{"--version", "--help"}, Action::version, ""},  // the first of them decides
      {{"--bogus"}, Action::refuse, "--bogus"},
      {{"--help", "x"}, Action::refuse, "x"},  // anything unknown refuses the whole line
      {{""}, Action::refuse, ""},
      {{"-"}, Action::refuse, "-"},
      {{"--HELP"}, Action::refuse, "--HELP"},
      {{"lauseet.txt"}, Action::refuse, "lauseet.txt"},  // answers are not arguments
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.refused, c.refused);
  }
}

TEST(CommandLine, Texts) {
  EXPECT_EQ(CommandLine::version(), std::string("Quillborrow 2000 ") + QB_VERSION + "\n");
  const std::vector<std::string_view> bogus = {"--bogus"};
  EXPECT_EQ(CommandLine::parse(bogus).refusal(),
            "quillborrow: unknown argument '--bogus'\n"
            "Try 'quillborrow --help' for more information.\n");
  const std::string usage = CommandLine::usage();
  for (const char* part :
       {"Usage: quillborrow", "kamat/", "Tiedosto, johon lauseet tallennetaan:",
        "Lauseita generoidaan (kpl):", "printf 'lauseet.txt\\n10\\n\\n' | quillborrow", "page 437",
        "iconv -f CP437 -t UTF-8", "\n  0 ", "\n  1 ", "\n  2 ", "\n  130 ", "128 + n"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // Plain ASCII, short lines: it reads the same on any terminal.
  std::size_t column = 0;
  for (char c : usage) {
    EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << int{c};
    column = c == '\n' ? 0 : column + 1;
    EXPECT_LE(column, 80u);
  }
}

}  // namespace
