#include "platform/windows/wine_mounts.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The mount table through Wine's way to a Linux path, whatever drives the prefix maps.
constexpr wchar_t kMountTable[] = L"\\\\?\\unix\\proc\\self\\mountinfo";

// A field of the table with its escapes (\040 for a blank, \134 for a backslash...) undone.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                       (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    text.push_back(field[i]);
  }
  return text;
}

// Whether the folder `point` is `path` or holds it.
bool holds(std::string_view point, std::string_view path) {
  if (point == "/") return !path.empty() && path.front() == '/';
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

std::string readTable() {
  const HANDLE file = CreateFileW(kMountTable, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string table;
  char chunk[16 * 1024];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) table.append(chunk, got);
  CloseHandle(file);
  return table;
}

}  // namespace

std::unique_ptr<WineMounts> WineMounts::detect() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  // Wine's own export, which Windows has not got.
  const FARPROC unixName = GetProcAddress(kernel, "wine_get_unix_file_name");
  if (unixName == nullptr) return nullptr;
  // Through the type that stands for any function's.
  const auto untyped = reinterpret_cast<void (*)()>(unixName);
  return std::unique_ptr<WineMounts>(new WineMounts(reinterpret_cast<UnixName>(untyped)));
}

std::optional<std::string> WineMounts::unixPath(const std::wstring& path) const {
  char* name = unixName_(path.c_str());
  if (name == nullptr) return std::nullopt;
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::optional<long> WineMounts::mountOf(std::string_view path) const {
  const std::string table = readTable();
  if (table.empty()) return std::nullopt;
  return mountIn(table, path);
}

std::optional<long> WineMounts::mountIn(std::string_view table, std::string_view path) {
  std::optional<long> found;
  std::size_t foundLength = 0;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(std::min(end + 1, table.size()));
    // The number, its parent's, the device, the root within the file system, the mount point.
    std::string_view fields[5];
    std::string_view rest = line;
    std::size_t count = 0;
    for (; count < 5 && !rest.empty(); ++count) {
      const std::size_t blank = std::min(rest.find(' '), rest.size());
      fields[count] = rest.substr(0, blank);
      rest.remove_prefix(std::min(blank + 1, rest.size()));
    }
    if (count < 5) continue;
    char* parsed = nullptr;
    const std::string number(fields[0]);
    const long id = std::strtol(number.c_str(), &parsed, 10);
    if (parsed == number.c_str() || *parsed != '\0') continue;
    const std::string point = unescaped(fields[4]);
    // A later mount on the same point lies over the earlier ones.
    if (holds(point, path) && (!found || point.size() >= foundLength)) {
      found = id;
      foundLength = point.size();
    }
  }
  return found;
}

}  // namespace platform
