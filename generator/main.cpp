#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "generator/command_line.h"
#include "generator/main_flow.h"

#if defined(_WIN32)
#include <io.h>

#include "platform/windows/windows_host.h"
#else
#include <unistd.h>

#include "platform/linux/linux_host.h"
#include "platform/linux/standard_descriptors.h"
#endif

namespace {

#if defined(_WIN32)
using RealHost = platform::WindowsHost;
// Windows never gives the numbers of closed standard streams to other files: nothing to do.
void prepareStandardStreams() {}
// The C run-time's write, in text mode: help and version end their lines as Windows does.
long writeSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
#else
using RealHost = platform::LinuxHost;
void prepareStandardStreams() { platform::openStandardDescriptors(); }
long writeSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
#endif

// Writes all of `text` to descriptor fd; false when it refuses.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const long n = writeSome(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Answers a command line that asks for something other than the program's run.
int answer(const generator::CommandLine& line) {
  using Action = generator::CommandLine::Action;
  if (line.action == Action::refuse) {
    writeAll(2, line.refusal());
    return generator::CommandLine::kRefusedExitCode;
  }
  const std::string text = line.action == Action::help ? generator::CommandLine::usage()
                                                       : generator::CommandLine::version();
  if (writeAll(1, text)) return 0;
  writeAll(2, "quillborrow: standard output: " + std::string(std::strerror(errno)) + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  prepareStandardStreams();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const generator::CommandLine line = generator::CommandLine::parse(arguments);
  if (line.action != generator::CommandLine::Action::run) return answer(line);
  if (const std::string refusal = RealHost::refusal(); !refusal.empty()) {
    writeAll(2, "quillborrow: " + refusal + "\n");
    return 1;
  }

  RealHost host;
  generator::MainFlow flow(host.host());
  return flow.run();
}
