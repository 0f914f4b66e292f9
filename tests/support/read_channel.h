#pragma once

#include <string>

#include "runtime/text_file.h"

namespace testing_support {

// Every byte of an open channel up to its end, as readByte() delivers them.
inline std::string readChannel(runtime::TextFile& files, int channel) {
  std::string bytes;
  for (int b = files.readByte(channel); b != runtime::TextFile::kEnd; b = files.readByte(channel)) {
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

}  // namespace testing_support
