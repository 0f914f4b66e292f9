// The catalogues compiled into the program: every translation of po/ found by its English
// text, in either byte order, damaged bytes never read outside themselves, the language chosen
// as gettext chooses it, and the catalogue installed as the program's words.
#include "platform/message_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/translation.h"

namespace {

using platform::chosenLanguage;
using platform::compiledCatalogue;
using platform::MessageCatalogue;

struct Entry {
  std::string english;
  std::string plural;                     // msgid_plural, or empty
  std::vector<std::string> translations;  // msgstr, or msgstr[0], msgstr[1]
};

// A quoted line of a .po file, its escapes undone.
std::string unquoted(const std::string& line) {
  std::string text;
  const std::size_t first = line.find('"');
  const std::size_t last = line.rfind('"');
  for (std::size_t i = first + 1; i < last; ++i) {
    if (line[i] == '\\' && i + 1 < last) {
      const char c = line[++i];
      text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      text += line[i];
    }
  }
  return text;
}

// The entries of po/<language>.po, the header left out.
std::vector<Entry> poEntries(const std::string& language) {
  std::ifstream in(std::string(QB_SOURCE_DIR) + "/po/" + language + ".po");
  EXPECT_TRUE(in) << "po/" << language << ".po";
  std::vector<Entry> entries;
  std::string* into = nullptr;
  Entry entry;
  const auto finish = [&] {
    if (!entry.english.empty()) entries.push_back(entry);
    entry = Entry{};
  };
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("msgid_plural ")) {
      into = &entry.plural;
    } else if (line.starts_with("msgid ")) {
      finish();
      into = &entry.english;
    } else if (line.starts_with("msgstr")) {
      entry.translations.emplace_back();
      into = &entry.translations.back();
    } else if (!line.starts_with("\"")) {
      into = nullptr;
      continue;
    }
    if (into != nullptr) *into += unquoted(line);
  }
  finish();
  return entries;
}

std::string text(const char* found) { return found != nullptr ? found : "(none)"; }

void expectEveryTranslation(const MessageCatalogue& catalogue, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (e.plural.empty()) {
      EXPECT_EQ(text(catalogue.find(e.english)), e.translations.at(0)) << e.english;
    } else {
      ASSERT_EQ(e.translations.size(), 2u) << e.english;
      EXPECT_EQ(text(catalogue.findPlural(e.english, e.plural, 1)), e.translations[0]);
      EXPECT_EQ(text(catalogue.findPlural(e.english, e.plural, 0)), e.translations[1]);
      EXPECT_EQ(text(catalogue.findPlural(e.english, e.plural, 2)), e.translations[1]);
      EXPECT_EQ(text(catalogue.findPlural(e.english, e.plural, 601)), e.translations[1]);
    }
  }
}

TEST(MessageCatalogue, FindsEveryTranslationOfTheFinnishMessages) {
  const std::vector<Entry> entries = poEntries("fi");
  ASSERT_GT(entries.size(), 40u);
  const MessageCatalogue finnish(compiledCatalogue("fi"));
  ASSERT_FALSE(finnish.empty());
  expectEveryTranslation(finnish, entries);
  EXPECT_EQ(text(finnish.find("Did you mean one of %s?")),
            "Tarkoititko jotakin n\xc3\xa4ist\xc3\xa4: %s?");
  EXPECT_EQ(finnish.find("a text the catalogue lacks"), nullptr);
  EXPECT_EQ(finnish.find("unknown argument"), nullptr);  // a part of a text is not the text
  EXPECT_EQ(finnish.find(""), nullptr);                  // the header is no translation
  EXPECT_TRUE(compiledCatalogue("sv").empty());
  EXPECT_TRUE(compiledCatalogue("").empty());
}

// Every translation can be said in code page 437, the form a diagnostic line and the list
// commands' lines take on their way out (and all a Latin-1 locale or a console of code page
// 850 shows): a character it lacks would come out as '?'.
TEST(MessageCatalogue, EveryFinnishTranslationHasACodePage437Form) {
  for (const Entry& e : poEntries("fi")) {
    for (const std::string& translation : e.translations) {
      const std::string form = platform::programFormOf(translation);
      EXPECT_EQ(std::count(form.begin(), form.end(), '?'),
                std::count(translation.begin(), translation.end(), '?'))
          << translation;
    }
  }
}

// The catalogue with every word of its head and tables in the other byte order, as msgfmt
// writes it for the other kind of machine.
std::string swapped(std::string bytes) {
  const auto wordAt = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
    return value;
  };
  const std::uint32_t count = wordAt(8);
  const std::uint32_t originals = wordAt(12);
  const std::uint32_t translations = wordAt(16);
  std::vector<std::size_t> words;
  for (std::size_t at = 0; at < 28; at += 4) words.push_back(at);
  for (std::size_t k = 0; k < 2 * std::size_t{count}; ++k) {
    words.push_back(originals + 4 * k);
    words.push_back(translations + 4 * k);
  }
  for (std::size_t at : words) {
    std::swap(bytes[at], bytes[at + 3]);
    std::swap(bytes[at + 1], bytes[at + 2]);
  }
  return bytes;
}

TEST(MessageCatalogue, ReadsTheOtherByteOrderAlike) {
  const std::string big = swapped(std::string(compiledCatalogue("fi")));
  const MessageCatalogue catalogue(big);
  ASSERT_FALSE(catalogue.empty());
  expectEveryTranslation(catalogue, poEntries("fi"));
}

// Bytes cut short or damaged are read only where they are, and give a translation only where
// it is whole: never a text from outside them or a wrong one.
TEST(MessageCatalogue, DamagedBytesTranslateNothingWrong) {
  const std::string whole(compiledCatalogue("fi"));
  const MessageCatalogue complete(whole);
  const std::vector<Entry> entries = poEntries("fi");
  std::vector<std::string> damaged;
  for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{27}, std::size_t{28},
                           std::size_t{100}, whole.size() / 2, whole.size() - 1}) {
    damaged.push_back(whole.substr(0, size));
  }
  std::string magic = whole;
  magic[0] = 'x';
  damaged.push_back(magic);
  for (std::size_t at : {std::size_t{8}, std::size_t{12}, std::size_t{16}}) {
    std::string table = whole;
    table[at + 3] = '\x7f';  // a count or a table's place far beyond the bytes
    damaged.push_back(table);
  }
  std::string offset = whole;
  offset[28 + 8 + 7] = '\x7f';  // the second original's offset beyond the bytes
  damaged.push_back(offset);
  for (const std::string& bytes : damaged) {
    const MessageCatalogue catalogue(bytes);
    for (const Entry& e : entries) {
      const char* found = e.plural.empty() ? catalogue.find(e.english)
                                           : catalogue.findPlural(e.english, e.plural, 2);
      if (found == nullptr) continue;
      const char* right =
          e.plural.empty() ? complete.find(e.english) : complete.findPlural(e.english, e.plural, 2);
      EXPECT_EQ(text(found), text(right)) << bytes.size() << ": " << e.english;
    }
  }
  EXPECT_TRUE(MessageCatalogue(magic).empty());
  EXPECT_TRUE(MessageCatalogue(whole.substr(0, 27)).empty());
}

TEST(MessageCatalogue, ChoosesTheLanguageAsGettextDoes) {
  struct Case {
    platform::LanguageSettings settings;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG, the user's
    const char* chosen;
  };
  const Case cases[] = {
      {{}, ""},
      {{"", "", "", "fi_FI.UTF-8", ""}, "fi"},
      {{"", "", "", "fi", ""}, "fi"},
      {{"", "", "fi_FI@euro", "en_US.UTF-8", ""}, "fi"},
      {{"", "C", "", "fi_FI.UTF-8", ""}, ""},  // LC_ALL over LANG
      {{"", "en_GB.UTF-8", "fi_FI.UTF-8", "", ""}, ""},
      {{"fi", "", "", "en_US.UTF-8", ""}, "fi"},        // LANGUAGE over the locale
      {{"sv:fi_FI", "", "", "en_US.UTF-8", ""}, "fi"},  // its first with a catalogue
      {{"sv:de", "", "", "fi_FI.UTF-8", ""}, "fi"},     // none: the locale's
      {{"fi", "C.UTF-8", "", "", ""}, ""},              // the C locale ignores LANGUAGE
      {{"fi", "", "", "POSIX", ""}, ""},
      {{"fi", "", "", "", ""}, ""},  // no locale at all
      {{"", "", "", "de_DE.UTF-8", ""}, ""},
      {{"", "", "", "", "fi"}, "fi"},  // the system's setting, where none is set
      {{"", "", "", "en_US.UTF-8", "fi"}, ""},
      {{"fi", "", "", "", "en"}, "fi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chosenLanguage(c.settings), c.chosen)
        << "LANGUAGE=" << c.settings.language << " LC_ALL=" << c.settings.all
        << " LC_MESSAGES=" << c.settings.messages << " LANG=" << c.settings.lang
        << " user=" << c.settings.userLanguage;
  }
}

TEST(MessageCatalogue, InstalledItIsTheProgramsWordsInBothForms) {
  platform::installCompiledCatalogue("sv");  // none: English stays
  EXPECT_STREQ(platform::translated("Did you mean one of %s?"), "Did you mean one of %s?");
  platform::installCompiledCatalogue("fi");
  EXPECT_EQ(std::string(platform::translated("Did you mean one of %s?")),
            "Tarkoititko jotakin n\xc3\xa4ist\xc3\xa4: %s?");
  EXPECT_EQ(std::string(platform::translatedProgramText("Did you mean one of %s?")),
            "Tarkoititko jotakin n\x84ist\x84: %s?");
  EXPECT_EQ(std::string(platform::translatedPlural("%s: %s entry", "%s: %s entries", 1)),
            "%s: %s sana");
  EXPECT_EQ(std::string(platform::translatedProgramPlural("%s: %s entry", "%s: %s entries", 3)),
            "%s: %s sanaa");
  EXPECT_STREQ(platform::translated("a text the catalogue lacks"), "a text the catalogue lacks");
  platform::setCatalogue({});
  EXPECT_STREQ(platform::translated("Did you mean one of %s?"), "Did you mean one of %s?");
}

TEST(MessageCatalogue, ProgramFormIsCodePage437WithQuestionMarksForTheRest) {
  EXPECT_EQ(platform::programFormOf("p\xc3\xa4\xc3\xa4 \xe2\x82\xac \xff."), "p\x84\x84 ? ?.");
}

}  // namespace
