#include "platform/web/page_streams.h"

#include "platform/host_text.h"

namespace platform {

void PageStreams::writeDiagnostic(std::string_view line) {
  if (diagnostic_) diagnostic_(hostText(line));
}

}  // namespace platform
