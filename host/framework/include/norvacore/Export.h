// Export macro of the framework core library.
#pragma once

#if defined(_WIN32)
#  if defined(NORVA_CORE_BUILD)
#    define NORVA_CORE_API __declspec(dllexport)
#  else
#    define NORVA_CORE_API __declspec(dllimport)
#  endif
#else
#  define NORVA_CORE_API __attribute__((visibility("default")))
#endif
