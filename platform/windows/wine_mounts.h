#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/win32.h"

namespace platform {

// The mounts of the Linux system a Windows program runs on under Wine. Wine shows a bind mount
// of a folder or a file as an ordinary folder or file on the same volume (the same volume
// serial, no reparse point, a final path through the mount point): only the Linux mount table
// tells that a name below the start-up directory leads onto another mount. Wine's server does
// every open, so the table read is the one of its mount namespace, where the names resolve.
class WineMounts {
 public:
  // The mounts, when the program runs under Wine (nothing on Windows itself).
  static std::unique_ptr<WineMounts> detect();

  // The Linux path of a Windows path (\\?\Z:\tmp\x as /tmp/x), or nothing.
  std::optional<std::string> unixPath(const std::wstring& path) const;
  // The mount the Linux path `path` lies on now (its number in the mount table), or nothing
  // when the table cannot be read.
  std::optional<long> mountOf(std::string_view path) const;

  // The mount point (an absolute Linux path) that holds `path`, of those in `table` (the text
  // of /proc/self/mountinfo): its mount's number, the last mount on the longest mount point
  // that is `path` or a folder above it.
  static std::optional<long> mountIn(std::string_view table, std::string_view path);

 private:
  using UnixName = char*(__cdecl*)(LPCWSTR);
  explicit WineMounts(UnixName unixName) : unixName_(unixName) {}

  UnixName unixName_;
};

}  // namespace platform
