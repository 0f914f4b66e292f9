#include "runtime/canonical_name.h"

#include <algorithm>
#include <optional>

#include "runtime/message_table.h"
#include "runtime/upper_case.h"

namespace runtime {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Characters no name may hold after its drive part.
bool isForbidden(char c) {
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return static_cast<unsigned char>(c) < 0x20;
  }
}

// One component kept: its canonical (upper-case) and host spellings.
struct Component {
  std::string upper;
  std::string host;
  char following = 0;  // the separator typed after it, or 0
};

// A component as the 8.3 rules make it: at most eight characters before the dot and three
// after it (a ninth character starts the extension, more are cut); "NAME." is "NAME". Empty for
// a component with a second dot.
std::optional<Component> shortened(std::string_view typed, char following) {
  Component component;
  component.following = following;
  int baseLength = 0;
  int extensionLength = 0;
  bool inExtension = false;
  const auto add = [&component](char c) {
    component.upper.push_back(upperCase(c));
    component.host.push_back(c);
  };
  for (char c : typed) {
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
      add('.');
      continue;
    }
    if (!inExtension && baseLength == 8) {
      inExtension = true;
      add('.');
    }
    if (inExtension) {
      if (extensionLength < 3) add(c);
      ++extensionLength;
    } else {
      add(c);
      ++baseLength;
    }
  }
  if (component.upper.back() == '.') {
    component.upper.pop_back();
    component.host.pop_back();
  }
  return component;
}

// The components of the path after the drive and the root separator, "." and ".." resolved;
// the error number when one is not a name.
int components(std::string_view rest, std::vector<Component>& kept) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = rest.find_first_of("\\/", start);
    const bool last = found == std::string_view::npos;
    const std::string_view typed = rest.substr(start, (last ? rest.size() : found) - start);
    const char following = last ? 0 : rest[found];

    for (char c : typed) {
      if (isForbidden(c)) return error::badFileName;
      if (last && (c == '*' || c == '?')) return error::badFileName;
    }
    if (typed.empty() || typed == ".") {
      // An empty component (a doubled or trailing separator) and "." add nothing; a trailing
      // separator stays on the component before it.
      if (!kept.empty() && following != 0 && typed.empty()) kept.back().following = following;
    } else if (typed == "..") {
      if (kept.empty()) return error::badFileName;  // would climb above the root
      kept.pop_back();
    } else if (typed[0] == '.') {
      return error::badFileName;  // ".x", "..x", "..."
    } else {
      std::optional<Component> component = shortened(typed, following);
      if (!component) return error::badFileName;  // a second dot
      kept.push_back(std::move(*component));
    }
    if (last) return 0;
    start = found + 1;
  }
}

CanonicalName failed(int number) {
  CanonicalName result;
  result.error = number;
  return result;
}

}  // namespace

bool isDeviceName(std::string_view name) {
  static constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                  "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  std::string head;
  for (char c : name.substr(0, 4)) head.push_back(upperCase(c));
  return std::find(std::begin(kDevices), std::end(kDevices), head) != std::end(kDevices);
}

CanonicalName canonicalName(std::string_view name) {
  char drive = kCurrentDrive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    if (static_cast<unsigned char>(name[0]) < 0x20) return failed(error::badFileName);
    drive = upperCase(name[0]);
    rest = name.substr(2);
  }
  // Only the start-up drive has a current directory.
  if (drive != kCurrentDrive) return failed(error::deviceUnavailable);

  const bool absolute = !rest.empty() && isSeparator(rest[0]);
  const char rootSeparator = absolute ? rest[0] : '\\';
  if (absolute) rest.remove_prefix(1);

  std::vector<Component> kept;
  if (const int error = components(rest, kept); error != 0) return failed(error);

  CanonicalName result;
  result.text.push_back(drive);
  result.text.push_back(':');
  result.text.push_back(rootSeparator);
  for (Component& component : kept) {
    result.text += component.upper;
    if (component.following != 0) result.text.push_back(component.following);
    result.components.push_back(std::move(component.host));
  }
  if (result.text.size() > kMaxCanonicalName) return failed(error::badFileName);
  return result;
}

}  // namespace runtime
