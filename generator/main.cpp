#include "generator/main_flow.h"

#if defined(_WIN32)
#include "platform/windows/windows_host.h"
using RealHost = platform::WindowsHost;
#else
#include "platform/linux/linux_host.h"
using RealHost = platform::LinuxHost;
#endif

int main() {
  RealHost host;
  generator::MainFlow flow(host.host());
  return flow.run();
}
