/*
 * Finds translations in a compiled gettext catalogue without copying it, and supplies them to the
 * program's translation hooks. The constructor checks the header and both tables before setting
 * the entry count, so rejected bytes leave a catalogue in which every search ends at once. Lookups
 * binary-search the originals and return pointers straight into the catalogue's bytes. One shared
 * instance holds the installed catalogue and a locked cache of code page 437 forms. The hooks read
 * the catalogue itself without that lock, so installation has to come before other threads look up
 * texts.
 */
#include "platform/message_catalogue.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/host_text.h"
#include "platform/translation.h"

namespace platform {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

// The text up to its first NUL: a plural's original is its singular, NUL, its plural.
std::string_view singular(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string withoutBlanks(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t') kept += c;
  }
  return kept;
}

// The language part of a locale's or LANGUAGE's name ("fi_FI.UTF-8" -> "fi").
std::string_view languageOf(std::string_view name) {
  return name.substr(0, name.find_first_of("_.@"));
}

}  // namespace

MessageCatalogue::MessageCatalogue(std::string_view bytes) : bytes_(bytes) {
  // word() checks no bounds itself; this test covers the header words read below.
  if (bytes_.size() < 28) return;
  // swapped_ is still false here, so the word is read low byte first. A catalogue in the other
  // byte order therefore shows kSwappedMagic, and word() reverses its shifts from then on.
  const std::uint32_t magic = word(0);
  if (magic != kMagic && magic != kSwappedMagic) return;
  swapped_ = magic == kSwappedMagic;
  const std::uint32_t count = word(8);
  originals_ = word(12);
  translations_ = word(16);
  // Both tables, 8 bytes an entry, inside the bytes.
  const std::uint64_t need = std::uint64_t{count} * 8;
  // Each offset is tested before it is subtracted, so the unsigned difference cannot wrap. The
  // 64-bit product matters too: 0x20000000 entries need 2^32 bytes, which would be 0 in 32 bits.
  if (originals_ > bytes_.size() || need > bytes_.size() - originals_ ||
      translations_ > bytes_.size() || need > bytes_.size() - translations_) {
    return;
  }
  count_ = count;
  // The header: the translation of the empty text.
  const std::string_view header = lookUp("");
  const std::size_t rule = header.find("Plural-Forms:");
  if (rule != std::string_view::npos) {
    // With blanks gone, "plural=(n != 1);" and "plural=(n!=1);" compare alike. The unbracketed
    // form is matched with its semicolon, so a longer expression that merely starts with n!=1 is
    // not taken for it.
    const std::string line = withoutBlanks(header.substr(rule, header.find('\n', rule) - rule));
    pluralNotOne_ = line.find("plural=(n!=1)") != std::string::npos ||
                    line.find("plural=n!=1;") != std::string::npos;
  }
}

std::uint32_t MessageCatalogue::word(std::size_t at) const {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes_[at + static_cast<std::size_t>(i)]);
    value |= std::uint32_t{byte} << (swapped_ ? 8 * (3 - i) : 8 * i);
  }
  return value;
}

std::string_view MessageCatalogue::text(std::uint32_t table, std::uint32_t k) const {
  const std::size_t entry = table + std::size_t{k} * 8;
  const std::uint32_t length = word(entry);
  const std::uint32_t offset = word(entry + 4);
  // The >= keeps a byte for the closing NUL: in 100 bytes with offset 90, length 9 passes (NUL at
  // 99) and length 10 does not.
  if (offset > bytes_.size() || length >= bytes_.size() - offset) return {};
  if (bytes_[offset + length] != '\0') return {};
  return bytes_.substr(offset, length);
}

std::string_view MessageCatalogue::lookUp(std::string_view key) const {
  // msgfmt sorts the originals by their bytes (their singulars, for plurals).
  std::uint32_t low = 0;
  std::uint32_t high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view original = singular(text(originals_, middle));
    const int order = original.compare(key);
    if (order == 0) {
      const std::string_view translation = text(translations_, middle);
      return translation.empty() ? std::string_view() : translation;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return {};
}

const char* MessageCatalogue::find(std::string_view english) const {
  // The empty text is refused because its entry is the catalogue's header, not a message.
  if (count_ == 0 || english.empty()) return nullptr;
  const std::string_view translation = lookUp(english);
  // data() can serve as a C string because text() has checked the NUL behind it. For a plural
  // entry it stops after the first form.
  return translation.empty() ? nullptr : translation.data();
}

const char* MessageCatalogue::findPlural(std::string_view one, std::string_view /*many*/,
                                         std::size_t n) const {
  if (count_ == 0 || !pluralNotOne_ || one.empty()) return nullptr;
  std::string_view forms = lookUp(one);
  if (forms.empty()) return nullptr;
  // Skips one NUL-ended form unless n is 1, so 0 and 2 both take the second form.
  for (std::size_t form = n != 1 ? 1 : 0; form > 0; --form) {
    const std::size_t end = forms.find('\0');
    if (end == std::string_view::npos) return nullptr;
    forms.remove_prefix(end + 1);
  }
  return forms.empty() ? nullptr : forms.data();
}

std::string chosenLanguage(const LanguageSettings& settings) {
  std::string_view locale = settings.all;
  if (locale.empty()) locale = settings.messages;
  if (locale.empty()) locale = settings.lang;
  if (locale.empty()) locale = settings.userLanguage;
  // This comes before LANGUAGE is read, so under "C.UTF-8" a LANGUAGE of "fi" has no effect.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return {};
  std::string_view list = settings.language;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view language = languageOf(list.substr(0, colon));
    if (!language.empty() && !compiledCatalogue(language).empty()) return std::string(language);
    // The last name has no colon, and npos + 1 would be 0, removing nothing and looping forever;
    // the whole list is dropped instead.
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
  }
  const std::string_view language = languageOf(locale);
  return compiledCatalogue(language).empty() ? std::string() : std::string(language);
}

std::string programFormOf(std::string_view utf8) {
  std::string text;
  while (!utf8.empty()) {
    const Utf8Character character = utf8Character(utf8);
    const std::string_view bytes = utf8.substr(0, character.length);
    const std::optional<std::string> cp437 =
        character.kind == Utf8Character::Kind::character ? programText(bytes) : std::nullopt;
    text += cp437 ? *cp437 : "?";
    utf8.remove_prefix(character.length);
  }
  return text;
}

namespace {

struct Installed {
  MessageCatalogue catalogue;
  std::mutex lock;
  // The code page 437 forms made once, by the translation's address; they never move.
  std::map<const char*, std::string> program;
};

Installed& installed() {
  static Installed all;
  return all;
}

const char* programForm(const char* translation) {
  Installed& all = installed();
  const std::lock_guard<std::mutex> hold(all.lock);
  // Only a new address is converted. The string stays valid after the lock is released, since
  // entries are neither changed nor erased and map nodes keep their place.
  auto [made, added] = all.program.try_emplace(translation);
  if (added) made->second = programFormOf(translation);
  return made->second.c_str();
}

const char* hostText(const char* english) {
  const char* translation = installed().catalogue.find(english);
  return translation != nullptr ? translation : english;
}

const char* programText(const char* english) {
  const char* translation = installed().catalogue.find(english);
  return translation != nullptr ? programForm(translation) : english;
}

const char* hostPlural(const char* one, const char* many, std::size_t n) {
  const char* translation = installed().catalogue.findPlural(one, many, n);
  return translation != nullptr ? translation : (n == 1 ? one : many);
}

const char* programPlural(const char* one, const char* many, std::size_t n) {
  const char* translation = installed().catalogue.findPlural(one, many, n);
  return translation != nullptr ? programForm(translation) : (n == 1 ? one : many);
}

}  // namespace

void installCompiledCatalogue(std::string_view language) {
  if (language.empty()) return;
  const std::string_view bytes = compiledCatalogue(language);
  if (bytes.empty()) return;
  installed().catalogue = MessageCatalogue(bytes);
  // Bytes that were rejected leave the hooks unset.
  if (installed().catalogue.empty()) return;
  setCatalogue({hostText, programText, hostPlural, programPlural});
}

}  // namespace platform
