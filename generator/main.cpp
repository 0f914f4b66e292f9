#include "generator/main_flow.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/standard_descriptors.h"

int main() {
  platform::openStandardDescriptors();
  platform::LinuxHost host;
  generator::MainFlow flow(host.host());
  return flow.run();
}
