/*
 * Wires one run's services together, handing each constructor the earlier members it needs.
 */
#include "generator/run_services.h"

namespace generator {

RunServices::RunServices(platform::Host& host)
    : trap(host),
      strings(trap),
      files(host.files, trap),
      scanner(files, strings, trap),
      lists(files, scanner, strings, trap) {}

}  // namespace generator
