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
#include "platform/linux/linux_host.h"
#include "platform/linux/posix_streams.h"
#include "platform/linux/standard_descriptors.h"
#endif

namespace {

#if defined(_WIN32)
using RealHost = platform::WindowsHost;
// Windows never gives the numbers of closed standard streams to other files: nothing to do.
void prepareStandardStreams() {}
// Writes all of `text` to descriptor fd with the C run-time's write, in text mode (help and
// version end their lines as Windows does): 0, or the errno of the refusal.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const int n = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}
#else
using RealHost = platform::LinuxHost;
void prepareStandardStreams() { platform::openStandardDescriptors(); }
// Writes all of `text` to descriptor fd: 0, or the errno of the refusal.
int writeAll(int fd, std::string_view text) {
  return platform::writeFully(fd, text.data(), text.size());
}
#endif

// Answers a command line that asks for something other than the program's run.
int answer(const generator::CommandLine& line) {
  using Action = generator::CommandLine::Action;
  if (line.action == Action::refuse) {
    writeAll(2, line.refusal());
    return generator::CommandLine::kRefusedExitCode;
  }
  const std::string text = line.action == Action::help ? generator::CommandLine::usage()
                                                       : generator::CommandLine::version();
  const int error = writeAll(1, text);
  if (error == 0) return 0;
  writeAll(2, "quillborrow: standard output: " + std::string(std::strerror(error)) + "\n");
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
