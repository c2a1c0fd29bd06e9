/*
 * Exports the all-sections material under global locales with a decimal comma and expects the same
 * golden document as without them. Each test first proves with a stream that the locale has taken
 * effect, since the comparison would otherwise show nothing.
 */
#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "support/ScopedLocale.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers

using testsupport::ScopedGlobalLocales;

// A decimal comma and digit grouping, whatever the system has installed.
class CommaNumpunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // One group size of three, which repeats to the left: 1234.5 becomes 1.234,5.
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
  // The locale object takes ownership of the facet, so nothing deletes it here.
  std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  ASSERT_EQ(StreamText(1234.5), "1.234,5");

  EXPECT_EQ(Export(fixture.material.get()).text, Golden("all_sections.json"));
}

TEST(LocaleTest, TheDocumentIgnoresASystemLocaleWithADecimalComma) {
  AllSectionsMaterial fixture;
  ScopedGlobalLocales restore;
  // Depends on the system, hence a skip instead of a failure.
  if (!testsupport::SetGermanGlobalLocale()) GTEST_SKIP() << "no de_DE locale installed";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%g", 0.25);
  ASSERT_STREQ(printed, "0,25");
  ASSERT_EQ(StreamText(0.25), "0,25");

  EXPECT_EQ(Export(fixture.material.get()).text, Golden("all_sections.json"));
}

}  // namespace
}  // namespace Norva
