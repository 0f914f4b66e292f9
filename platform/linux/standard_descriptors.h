#pragma once

namespace platform {

// Makes sure descriptors 0, 1 and 2 are open before the program opens anything else: each that
// is closed is opened on /dev/null, so that no later descriptor (a pipe, a list file) takes its
// number and is mistaken for a standard stream. A closed standard input then reads as input
// that has ended, closed output goes nowhere. Without /dev/null, standard input is a pipe with
// no writer (ended as well) and standard output and error a descriptor that refuses writes.
void openStandardDescriptors();

}  // namespace platform
