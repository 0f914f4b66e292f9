#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// A file name made canonical: the text that identifies the file ("C:\KAMAT\KUKA.DAT") and the
// host names of its components as typed, after the 8.3 rules ({"kamat", "kuka.dat"}).
struct CanonicalName {
  int error = 0;  // 0, error::badFileName or error::deviceUnavailable
  std::string text;
  std::vector<std::string> components;
};

// The drive the program runs on, its start-up directory. Its current directory is its root.
inline constexpr char kCurrentDrive = 'C';
// The longest canonical name.
inline constexpr std::size_t kMaxCanonicalName = 129;

// Canonicalises a file name (not a device name; the name is not empty): the drive, then each
// component between separators ("\" or "/") by the 8.3 rules, "." and ".." resolved, never
// above the root. Pure.
CanonicalName canonicalName(std::string_view name);

// Whether a name names a device ("LPT1:", "cons:x", ...).
bool isDeviceName(std::string_view name);

}  // namespace runtime
