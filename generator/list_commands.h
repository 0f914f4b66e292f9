#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace generator {

// The command line's work with word lists of one's own, on a host started with the lists'
// place chosen (platform::ListFiles): --make-lists reads the five texts below `kamat` there
// (kuka.txt ... missa.txt, in any letter case) and writes the five lists (kuka.dat ...) at
// `directory`, a path below the start-up directory, through the host's own containment, only
// when all five can be made; --check-lists says of each list below `kamat` what a run reads.
// What they say goes to standard output, in the user's language; a refusal names the file,
// line and column. Each returns the exit code: 0 when all went well (made; every list read one
// entry a line), 1 otherwise; a stop request ends either before its next read is looked at
// (a list waiting on a FIFO among them), and the caller ends the process for it.
struct ListCommands {
  static int makeLists(platform::Host& host, std::string_view directory);
  static int checkLists(platform::Host& host);
};

}  // namespace generator
