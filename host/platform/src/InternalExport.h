// Export macro of the host's internals (model, codec, library file, manager).
// Only a build with the test hooks exports them, so that host tests reach
// them directly; everywhere else they stay hidden inside the library.
#pragma once

#include "corvane/platform/Export.h"

#if defined(CORVANE_PLATFORM_TEST_HOOKS)
#  define CORVANE_PLATFORM_INTERNAL_API CORVANE_PLATFORM_API
#else
#  define CORVANE_PLATFORM_INTERNAL_API
#endif
