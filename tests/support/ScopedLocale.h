// Locales for tests that prove a text form ignores the process locale.
#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace testsupport {

// Puts back the process's global C and C++ locales.
class ScopedGlobalLocales {
 public:
  ScopedGlobalLocales() : cppLocale_(std::locale()), cLocale_(std::setlocale(LC_ALL, nullptr)) {}
  ~ScopedGlobalLocales() {
    std::locale::global(cppLocale_);
    std::setlocale(LC_ALL, cLocale_.c_str());
  }
  ScopedGlobalLocales(const ScopedGlobalLocales&) = delete;
  ScopedGlobalLocales& operator=(const ScopedGlobalLocales&) = delete;

 private:
  std::locale cppLocale_;
  std::string cLocale_;
};

// Makes a German locale, with its decimal comma, the global C and C++
// locale; false when the system has none installed.
inline bool SetGermanGlobalLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    std::locale::global(std::locale(name));
    return true;
  }
  return false;
}

}  // namespace testsupport
