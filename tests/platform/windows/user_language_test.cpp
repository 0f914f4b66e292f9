// The user's language for Windows' own words, by its identifier, as the catalogues name
// languages.
#include "platform/windows/user_language.h"

#include <gtest/gtest.h>

namespace {

TEST(UserLanguage, NamesALanguageIdentifiersLanguage) {
  const struct {
    LANGID id;
    const char* language;
  } cases[] = {
      {MAKELANGID(LANG_FINNISH, SUBLANG_FINNISH_FINLAND), "fi"},
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "en"},
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), "en"},
      {MAKELANGID(LANG_SWEDISH, SUBLANG_SWEDISH_FINLAND), "sv"},
      {MAKELANGID(LANG_SAMI, SUBLANG_SAMI_INARI_FINLAND), "smn"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::languageName(c.id), c.language) << c.id;
}

}  // namespace
