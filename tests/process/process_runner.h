#pragma once

#include <string>

namespace testing_support {

// Whether this build (the tests and the program alike) runs under the address sanitizer, which
// needs memory and file handles of its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// What the program writes to a redirected standard output before it loads its lists.
inline const std::string kStartupScreen =
    " Quillborrow 2000 - satunnaisten lauseiden generaattori                         \r\n"
    "\r\n"
    " Quillborrow 2000 - Loading...\r\n"
    "\r\n"
    " Formatting variables... OK. Variables are ready...\r\n"
    "\r\n"
    " Initializing:\r\n";

struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// Runs the built program in `directory` with `input` on standard input and standard output
// and error captured (so both streams are redirected, and no terminal is involved).
ProcessResult runProgram(const std::string& directory, const std::string& input,
                         const std::string& environment = {});

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A fresh empty directory below the system's temporary directory.
std::string makeTempDirectory();

}  // namespace testing_support
