#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers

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

// A decimal comma and digit grouping, whatever the system has installed.
class CommaNumpunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

std::string StreamText(double value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

TEST(LocaleTest, TheDocumentIgnoresACommaInTheGlobalCppLocale) {
  AllSectionsMaterial fixture;
  ScopedGlobalLocales restore;
  std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  ASSERT_EQ(StreamText(1234.5), "1.234,5");

  EXPECT_EQ(Export(fixture.material.get()).text, Golden("all_sections.json"));
}

TEST(LocaleTest, TheDocumentIgnoresASystemLocaleWithADecimalComma) {
  AllSectionsMaterial fixture;
  ScopedGlobalLocales restore;
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8"};
  bool installed = false;
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    std::locale::global(std::locale(name));
    installed = true;
    break;
  }
  if (!installed) GTEST_SKIP() << "no de_DE locale installed";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%g", 0.25);
  ASSERT_STREQ(printed, "0,25");
  ASSERT_EQ(StreamText(0.25), "0,25");

  EXPECT_EQ(Export(fixture.material.get()).text, Golden("all_sections.json"));
}

}  // namespace
}  // namespace Norva
