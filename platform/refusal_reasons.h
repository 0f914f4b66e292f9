#pragma once

#include <string_view>

// The hosts' own words for refusals of their own making, where the system has none that fit:
// the same on every host, as the diagnostic quotes them.
namespace platform::reasons {

// A name for writing that leads out of the start-up directory.
inline constexpr std::string_view kLeadsOutside = "Leads outside the start-up directory";
// A link for writing that leads to nothing there is to open.
inline constexpr std::string_view kLinkToNothing = "Symbolic link to a missing file";
// A name for writing that crosses into another mount below the start-up directory.
inline constexpr std::string_view kOnAnotherMount = "On another mount";
// A file for writing that has other names (hard links, which may lie outside).
inline constexpr std::string_view kOtherNames = "Has other names (hard links)";
// A block device for writing (a disk of its own).
inline constexpr std::string_view kBlockDevice = "A block device";
// A file for writing that another writer holds.
inline constexpr std::string_view kLocked = "Locked by another writer";
// A file for writing that standard output is redirected to.
inline constexpr std::string_view kStandardOutput = "The file standard output goes to";
// A file for writing that standard error is redirected to.
inline constexpr std::string_view kStandardError = "The file standard error goes to";
// A file for writing that standard input is read from.
inline constexpr std::string_view kStandardInput = "The file standard input comes from";
// A file for writing that the run has read (a word list).
inline constexpr std::string_view kReadByThisRun = "Read as input by this run";
// A FIFO or terminal whose reader took nothing for the grace it gets after a stop request.
inline constexpr std::string_view kNotTakenBeforeStop = "Not taken by its reader before the stop";

}  // namespace platform::reasons
