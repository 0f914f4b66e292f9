#pragma once

#include <string_view>

// The hosts' own words for refusals of their own making, where the system has none that fit:
// the same on every host, as the diagnostic quotes them.
namespace platform::reasons {

// A name for writing that leads out of the start-up directory.
inline constexpr std::string_view kLeadsOutside = "Leads outside the start-up directory";
// A link for writing that leads to nothing there is to open.
inline constexpr std::string_view kLinkToNothing = "Symbolic link to a missing file";
// A file for writing that has other names (hard links, which may lie outside).
inline constexpr std::string_view kOtherNames = "Has other names (hard links)";
// A file for writing that standard output is redirected to.
inline constexpr std::string_view kStandardOutput = "The file standard output goes to";
// A file for writing that the run has read (a word list).
inline constexpr std::string_view kReadByThisRun = "Read as input by this run";

}  // namespace platform::reasons
