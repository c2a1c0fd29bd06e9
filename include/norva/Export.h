// Export macro of the plug-in library.
//
// NORVA_API marks the classes that the shared library exports; everything
// else has hidden visibility. The library's own build defines NORVA_BUILD
// (Windows: export); integrators leave it undefined (Windows: import).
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
