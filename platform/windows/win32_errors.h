#pragma once

#include "platform/file_system.h"
#include "platform/windows/win32.h"

namespace platform {

// The one table of the Win32 error codes the Windows host meets: the kind of refusal each is
// to the program and Windows' own words for it (its English system message, without the final
// full stop, the same whatever the system's language); "Unknown error" for a code not in it.
FileStatus statusFromWin32(DWORD error);

}  // namespace platform
