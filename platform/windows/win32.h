#pragma once

// The Win32 API as the Windows host includes it: without the min/max macros and the rarely
// used parts.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
