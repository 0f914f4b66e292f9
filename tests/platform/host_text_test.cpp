#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using platform::hostText;
using platform::programText;

TEST(HostText, EveryCodePage437ByteHasOneUtf8FormAndComesBack) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = hostText(byte);
    EXPECT_EQ(utf8.size() == 1, b < 127);  // ASCII stays itself, the control bytes included
    EXPECT_EQ(programText(utf8), byte);
  }
  EXPECT_EQ(hostText("p\x84\x84.txt"), "p\xc3\xa4\xc3\xa4.txt");
  EXPECT_EQ(hostText("a\x7f.txt"), "a\xe2\x8c\x82.txt");  // the house, as the PC shows 127
  EXPECT_EQ(hostText("\x99\x94\xe1"), "\xc3\x96\xc3\xb6\xc3\x9f");
}

TEST(HostText, TextWithoutACodePage437FormHasNone) {
  struct Case {
    const char* what;
    std::string utf8;
  };
  const Case cases[] = {
      {"a character outside the code page", "\xe2\x82\xac.txt"},
      {"a decomposed umlaut", "a\xcc\x88"},
      {"a code page 437 byte as it is", "p\x84.txt"},
      {"an overlong slash", "\xc0\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf"},
      {"a surrogate", "\xed\xa0\x80"},
      {"beyond Unicode", "\xf4\x90\x80\x80"},
      {"a cut sequence", "\xc3"},
      {"a lone continuation byte", "\x80"},
      {"DEL, which is no character of names (127 is the house)", "a\x7f.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(programText(c.utf8), std::nullopt);
  }
  EXPECT_EQ(programText(""), "");
}

// A diagnostic's control bytes as glyphs of the locale's set, or \xNN where it lacks them;
// the rest as any host text (127 the house, the upper half in UTF-8).
TEST(HostText, ADirectoryIsShownInCodePage437EndingInASlash) {
  struct Case {
    const char* hostPath;
    const char* shown;
  };
  const Case cases[] = {
      {"/usr/share/quillborrow/kamat", "/usr/share/quillborrow/kamat/"},
      {"lists/", "lists/"},
      {"", "/"},
      {"p\xc3\xa4\xc3\xa4", "p\x84\x84/"},
      // Characters the code page lacks, and bytes that are not UTF-8, are question marks.
      {"\xe2\x82\xac/x",
       "?"
       "?"
       "?/x/"},
      {"a\xff", "a?/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostPath);
    EXPECT_EQ(platform::shownDirectory(c.hostPath), c.shown);
  }
}

}  // namespace
