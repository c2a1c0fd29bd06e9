// Export macro of the platform library (platform core and asset API).
#pragma once

#if defined(_WIN32)
#  if defined(CORVANE_PLATFORM_BUILD)
#    define CORVANE_PLATFORM_API __declspec(dllexport)
#  else
#    define CORVANE_PLATFORM_API __declspec(dllimport)
#  endif
#else
#  define CORVANE_PLATFORM_API __attribute__((visibility("default")))
#endif
