#include "runtime/item_scanner.h"

#include "runtime/message_table.h"

namespace runtime {

namespace {

constexpr int kEnd = TextFile::kEnd;
constexpr int kCR = 0x0D;
constexpr int kLF = 0x0A;

bool isSpacing(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

StringValue ItemScanner::stringValue(std::string_view text, std::size_t pos) {
  StringValue result;
  std::size_t i = std::min(pos, text.size());
  while (i < text.size() && isSpacing(text[i])) ++i;
  if (i < text.size() && text[i] == '"') {
    const std::size_t start = i + 1;
    const std::size_t quote = text.find('"', start);
    // scan() does not store the closing quote, so its quoted items end up here: the whole rest is
    // the value, commas and trailing blanks included.
    if (quote == std::string_view::npos) {
      result.value = std::string(text.substr(start));
      result.next = text.size();
    } else {
      result.value = std::string(text.substr(start, quote - start));
      result.next = quote + 1;
    }
  } else {
    std::size_t end = text.find(',', i);
    if (end == std::string_view::npos) end = text.size();
    // Set before the trim, so `next` stays at the comma: "ab  ,c" at 0 gives the value "ab" and
    // `next` 4.
    result.next = end;
    while (end > i && text[end - 1] == ' ') --end;
    result.value = std::string(text.substr(i, end - i));
  }
  std::size_t after = result.next;
  while (after < text.size() && isSpacing(text[after])) ++after;
  result.terminator = after;
  return result;
}

namespace {

// The bytes of an item as they are read, handed to its string a run at a time: one claim on
// the string store and one append for a run instead of one for every byte.
class ItemBytes {
 public:
  explicit ItemBytes(StoredString& raw) : raw_(raw) {}
  ~ItemBytes() = default;
  ItemBytes(const ItemBytes&) = delete;
  ItemBytes& operator=(const ItemBytes&) = delete;

  void push_back(char c) {
    if (size_ == sizeof run_) flush();
    run_[size_++] = c;
  }
  void flush() {
    raw_.append(std::string_view(run_, size_));
    size_ = 0;
  }

 private:
  StoredString& raw_;
  char run_[256];
  std::size_t size_ = 0;
};

}  // namespace

void ItemScanner::scan(int channel, ItemKind kind, StoredString& stored) {
  ItemBytes raw(stored);
  scanInto(channel, kind, [&raw](char c) { raw.push_back(c); });
  raw.flush();
}

template <typename Keep>
void ItemScanner::scanInto(int channel, ItemKind kind, const Keep& keep) {
  const bool numeric = kind == ItemKind::numeric;
  const auto pastEnd = [&] {
    const std::string subject(files_.name(channel));
    trap_.raiseError(error::inputPastEnd, subject);
  };

  int byte = files_.readByte(channel);
  if (byte == kEnd) pastEnd();
  while (byte == ' ') {
    byte = files_.readByte(channel);
    if (byte == kEnd) pastEnd();
  }

  bool endedAtComma = false;
  bool lineEnd = false;
  if (!numeric && byte == '"') {
    keep('"');
    for (;;) {
      byte = files_.readByte(channel);
      if (byte == kEnd || byte == '"') break;
      if (byte != 0) keep(static_cast<char>(byte));
    }
  } else {
    for (;;) {
      if (byte == kCR) {
        lineEnd = true;
        break;
      }
      if (byte == kLF) {
        // An LF alone joins the lines around it; a CR right after it is dropped too.
        bool atEnd = false;
        while (byte == kLF) {
          if (numeric) keep('\n');
          byte = files_.readByte(channel);
          if (byte == kCR) byte = files_.readByte(channel);
          if (byte == kEnd) atEnd = true;
        }
        if (atEnd) break;
        continue;
      }
      if (byte == ',') {
        endedAtComma = true;
        break;
      }
      if (numeric && byte == ' ') break;
      if (byte != 0) keep(static_cast<char>(byte));
      byte = files_.readByte(channel);
      if (byte == kEnd) break;
    }
  }

  if (!endedAtComma && !lineEnd) {
    // After the item: blanks are skipped; a comma completes it, a CR is its line end, anything
    // else begins the next item.
    do {
      byte = files_.readByte(channel);
    } while (byte == ' ');
    if (byte == kCR) {
      lineEnd = true;
    } else if (byte != ',' && byte != kEnd) {
      files_.putBack(channel);
    }
  }
  if (lineEnd) {
    byte = files_.readByte(channel);
    if (byte != kLF && byte != kEnd) files_.putBack(channel);
  }
}

ItemScanner::Item ItemScanner::readItem(int channel, ItemKind kind,
                                        const NumberConverter& convert) {
  StoredString raw(strings_, files_.name(channel));
  scan(channel, kind, raw);
  if (kind == ItemKind::numeric) return convert(raw.view());
  return stringValue(raw.view(), 0).value;
}

}  // namespace runtime
