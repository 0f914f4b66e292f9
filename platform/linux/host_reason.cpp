#include "platform/linux/host_reason.h"

#include <cstring>

namespace platform {

std::string_view hostReason(int error) {
  // The untranslated description: messages in the user's language are not ASCII.
  const char* text = ::strerrordesc_np(error);
  return text != nullptr ? std::string_view(text) : std::string_view("Unknown error");
}

}  // namespace platform
