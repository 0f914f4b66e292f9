/*
 * Passes a diagnostic line through hostDiagnostic to the callback; without one it is dropped.
 */
#include "platform/web/page_streams.h"

#include "platform/terminal/diagnostic_text.h"

namespace platform {

void PageStreams::writeDiagnostic(std::string_view line) {
  if (diagnostic_) diagnostic_(hostDiagnostic(line, GlyphSet()));
}

}  // namespace platform
