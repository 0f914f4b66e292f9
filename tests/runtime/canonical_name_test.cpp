// Canonical file names: the drive, the current directory, upper case, the 8.3 rules, and the
// names that are refused.
#include "runtime/canonical_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/message_table.h"

namespace error = runtime::error;

namespace {

using runtime::canonicalName;

// The text gains the drive and the root and goes to upper case, while the components keep the
// letters as typed. The cut to eight and three shows in both: "directory\x" moves its ninth
// letter, y, into an extension and gives "C:\DIRECTOR.Y\X" with {"director.y", "x"}.
TEST(CanonicalName, CanonicalNames) {
  struct Case {
    std::string name;
    std::string text;
    // A trailing separator stays in the text but adds no component: "a\b\.." drops b and leaves
    // "C:\A\" with {"a"}. The root alone has an empty list.
    std::vector<std::string> components;
  };
  const Case cases[] = {
      {"sentences", "C:\\SENTENCE.S", {"sentence.s"}},
      {"Out.TXT", "C:\\OUT.TXT", {"Out.TXT"}},
      {"out.txt", "C:\\OUT.TXT", {"out.txt"}},
      {"kamat\\kuka.dat", "C:\\KAMAT\\KUKA.DAT", {"kamat", "kuka.dat"}},
      {"kamat/kuka.dat", "C:\\KAMAT/KUKA.DAT", {"kamat", "kuka.dat"}},  // separators as typed
      {"\\kamat\\kuka.dat", "C:\\KAMAT\\KUKA.DAT", {"kamat", "kuka.dat"}},
      {"/kamat/kuka.dat", "C:/KAMAT/KUKA.DAT", {"kamat", "kuka.dat"}},
      {"c:kuka.dat", "C:\\KUKA.DAT", {"kuka.dat"}},
      {"C:\\Kuka.Dat", "C:\\KUKA.DAT", {"Kuka.Dat"}},
      {"foo.text", "C:\\FOO.TEX", {"foo.tex"}},                 // extension cut to three
      {"abcdefghijk", "C:\\ABCDEFGH.IJK", {"abcdefgh.ijk"}},    // ninth character starts it
      {"abcdefghijklm", "C:\\ABCDEFGH.IJK", {"abcdefgh.ijk"}},  // and the rest is dropped
      {"abcdefgh.x", "C:\\ABCDEFGH.X", {"abcdefgh.x"}},
      {"directory\\x", "C:\\DIRECTOR.Y\\X", {"director.y", "x"}},
      {"a b", "C:\\A B", {"a b"}},  // blanks are ordinary characters
      {" x ", "C:\\ X ", {" x "}},
      {"\x84\x94.dat", "C:\\\x84\x94.DAT", {"\x84\x94.dat"}},  // bytes above 127 unchanged
      {"foo.", "C:\\FOO", {"foo"}},                            // an empty extension is none
      {".\\x", "C:\\X", {"x"}},
      {"a\\.\\b", "C:\\A\\B", {"a", "b"}},
      {"a\\..\\b", "C:\\B", {"b"}},
      {"a\\b\\..", "C:\\A\\", {"a"}},
      {"a\\\\b", "C:\\A\\B", {"a", "b"}},
      {"kamat\\", "C:\\KAMAT\\", {"kamat"}},
      {"\\", "C:\\", {}},
      {"c:", "C:\\", {}},
      {"wild*\\x", "C:\\WILD*\\X", {"wild*", "x"}},  // wildcards only matter in the last part
  };
  for (const Case& c : cases) {
    // Printed with escapes, because some of the names hold bytes above 127.
    SCOPED_TRACE(testing::Message() << "name=" << testing::PrintToString(c.name));
    const runtime::CanonicalName got = canonicalName(c.name);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.components, c.components);
  }
}

// The place of the colon decides the error. In second position it makes the first character a
// drive, so "a:b" and "1:x" give deviceUnavailable. In "ab:c" it is just a forbidden character,
// and "\x1F:x" gives badFileName because a control character is refused even where a drive letter
// would stand.
TEST(CanonicalName, RefusedNames) {
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {"sentences.txt", error::badFileName},  // two dots in one component after the split
      {"a.b.c", error::badFileName},
      {"a?b", error::badFileName},
      {"dir\\a*", error::badFileName},
      {"..\\x", error::badFileName},  // above the root
      {"..", error::badFileName},
      {"a\\..\\..\\x", error::badFileName},
      {"\\..\\x", error::badFileName},
      {".x", error::badFileName},
      {"..x", error::badFileName},
      {"...", error::badFileName},
      {"a\tb", error::badFileName},
      {std::string("a\0b", 3), error::badFileName},
      {"\x1F:x", error::badFileName},
      {"a\"b", error::badFileName},
      {"a+b", error::badFileName},
      {"a,b", error::badFileName},
      {"ab:c", error::badFileName},
      {"a:b", error::deviceUnavailable},  // a drive letter
      {"a;b", error::badFileName},
      {"a<b", error::badFileName},
      {"a=b", error::badFileName},
      {"a>b", error::badFileName},
      {"a[b", error::badFileName},
      {"a]b", error::badFileName},
      {"a|b", error::badFileName},
      {"d:x", error::deviceUnavailable},  // only the start-up drive exists
      {"D:\\x", error::deviceUnavailable},
      {"1:x", error::deviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name=" << testing::PrintToString(c.name));
    const runtime::CanonicalName got = canonicalName(c.name);
    EXPECT_EQ(got.error, c.error);
    // A refusal leaves no partial text behind, even when only a later component was at fault, as
    // in "dir\a*".
    EXPECT_TRUE(got.text.empty());
  }
}

// The longest result is counted with its drive and root: 3 for "C:\", 13 directories of 9 bytes
// with their separators make 117, and "abcde.ijk" adds 9, which is 129 in all.
TEST(CanonicalName, LongestCanonicalNameIs129) {
  std::string directories;
  for (int i = 0; i < 13; ++i) directories += "abcdefgh\\";
  const runtime::CanonicalName longest = canonicalName(directories + "abcde.ijk");
  EXPECT_EQ(longest.error, 0);
  EXPECT_EQ(longest.text.size(), 129u);
  // One more letter makes 130, and the name is refused rather than cut, although "abcdef.ijk"
  // itself keeps to the 8.3 rules.
  EXPECT_EQ(canonicalName(directories + "abcdef.ijk").error, error::badFileName);
  // The limit applies to the result: a long name that ".." shortens is taken.
  EXPECT_EQ(canonicalName(directories + "..\\x").error, 0);
}

// Whatever is typed, an accepted name is a short name below the root.
TEST(CanonicalName, AcceptedNamesStayBelowTheRoot) {
  // Four of the 18 characters are dots, so that ".", ".." and second dots turn up often among the
  // random names.
  const std::string alphabet = "aB.\\/:?*. \x84\x01\"zZ9..";
  // The fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937 random(129);
  for (int n = 0; n < 20000; ++n) {
    std::string name;
    // Lengths run from 0 to 23, so the empty name is tried too, and single components can exceed
    // eight characters.
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) name.push_back(alphabet[random() % alphabet.size()]);
    SCOPED_TRACE(testing::PrintToString(name));
    const runtime::CanonicalName got = canonicalName(name);
    ASSERT_TRUE(got.error == 0 || got.error == error::badFileName ||
                got.error == error::deviceUnavailable);
    // The checks below describe accepted names only.
    if (got.error != 0) continue;
    ASSERT_LE(got.text.size(), runtime::kMaxCanonicalName);
    ASSERT_EQ(got.text.substr(0, 2), "C:");
    for (const std::string& component : got.components) {
      ASSERT_FALSE(component.empty());
      // No component may start with a dot, which also shows that "." and ".." were resolved and
      // did not survive into the list.
      ASSERT_NE(component[0], '.');
      ASSERT_EQ(component.find_first_of("\\/:\"\x01"), std::string::npos);
      const std::size_t dot = component.find('.');
      // Without a dot the whole component is the base name; with one, its position equals the
      // length of the base.
      ASSERT_LE(dot == std::string::npos ? component.size() : dot, 8u);
      if (dot != std::string::npos) {
        // What follows the dot is the extension: "kuka.dat" has 8 characters with the dot at 4,
        // and 8 - 4 - 1 = 3.
        ASSERT_LE(component.size() - dot - 1, 3u);
        ASSERT_EQ(component.find('.', dot + 1), std::string::npos);
      }
    }
  }
}

// A device name needs its colon and has to start the text, so "lpt1" and "xlpt1:" are not devices.
// Case is ignored, and text after the colon does not matter: "LpT1:x" is still a device.
TEST(CanonicalName, DeviceNames) {
  struct Case {
    std::string_view name;
    bool device;
  };
  const Case cases[] = {
      {"lpt1:", true},  {"LpT1:x", true}, {"cons:", true}, {"KYBD:", true},   {"scrn:", true},
      {"com1:", true},  {"com2:", true},  {"lpt2:", true}, {"lpt3:", true},   {"pipe:", true},
      {"lpt4:", false}, {"lpt1", false},  {"con:", false}, {"xlpt1:", false}, {"com3:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name=" << c.name);
    EXPECT_EQ(runtime::isDeviceName(c.name), c.device);
  }
}

}  // namespace
