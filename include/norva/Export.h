// Export macro of the plug-in library.
#pragma once

#if defined(_WIN32)
#  if defined(NORVA_BUILD)
#    define NORVA_API __declspec(dllexport)
#  else
#    define NORVA_API __declspec(dllimport)
#  endif
#else
#  define NORVA_API __attribute__((visibility("default")))
#endif
