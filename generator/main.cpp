#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "generator/command_line.h"
#include "generator/main_flow.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/standard_descriptors.h"

namespace {

// Writes all of `text` to descriptor fd; false when it refuses.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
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
  platform::openStandardDescriptors();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const generator::CommandLine line = generator::CommandLine::parse(arguments);
  if (line.action != generator::CommandLine::Action::run) return answer(line);
  if (const std::string refusal = platform::LinuxHost::refusal(); !refusal.empty()) {
    writeAll(2, "quillborrow: " + refusal + "\n");
    return 1;
  }

  platform::LinuxHost host;
  generator::MainFlow flow(host.host());
  return flow.run();
}
