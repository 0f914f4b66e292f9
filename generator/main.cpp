#include "generator/main_flow.h"
#include "platform/linux/linux_host.h"

int main() {
  platform::LinuxHost host;
  generator::MainFlow flow(host.host());
  return flow.run();
}
