#pragma once

#include <string_view>

namespace platform {

// The host's own words for an errno value, as the diagnostic quotes them: the C library's
// English description ("No such file or directory"), whatever the locale's language; static.
std::string_view hostReason(int error);

}  // namespace platform
