#pragma once

// Whether a host's key map test makes every key that platform/pc_keys.h names: each host's
// table test gathers the keys its cases make, and names the keys its host cannot make, with why.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace testing_support {

// A named key that a host cannot make, and why.
struct KeyNotMade {
  platform::KeyPress key;
  const char* why;
};

// What is amiss between the keys a host's cases made and the keys pc_keys.h names: a named key
// none of them is (unless the host cannot make it), and a key the host is said not to make
// that it made after all. Empty when the cases make every named key their host can.
inline std::vector<std::string> namedKeysAmiss(const std::vector<platform::KeyPress>& made,
                                               std::span<const KeyNotMade> cannot) {
  const auto wasMade = [&made](platform::KeyPress key) {
    return std::find(made.begin(), made.end(), key) != made.end();
  };
  std::vector<std::string> amiss;
  for (const platform::keys::NamedKey& named : platform::keys::kNamedKeys) {
    const bool excused = std::any_of(cannot.begin(), cannot.end(),
                                     [&named](const KeyNotMade& k) { return k.key == named.key; });
    if (!excused && !wasMade(named.key)) amiss.push_back(std::string(named.name) + " is not made");
    if (excused && wasMade(named.key)) {
      amiss.push_back(std::string(named.name) + " is made, though said to be one the host cannot");
    }
  }
  return amiss;
}

}  // namespace testing_support
