// The property-type and unit tables: every code the asset API defines has
// exactly one row, unknown codes none, and each unit row names the same
// length on both sides of the mapping.

#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "assetapi/PropertyTypes.h"
#include "assetapi/Units.h"
#include "norvacore/Utilities.h"

namespace {

namespace assets = corvane::platform::assets;

// Counts rows by scanning the table itself, since a lookup that stops at the first match would
// hide a second row for the same code. The loop steps by one, so a gap inserted between the first
// and last type codes would fail here until a row filled it.
TEST(PropertyTypesTest, EveryTypeCodeHasOneRowAndUnknownCodesNone) {
  for (int code = assets::kPropertyText; code <= assets::kPropertyReference; ++code) {
    int rows = 0;
    for (const Norva::PropertyTypeInfo& type : Norva::kPropertyTypes) rows += type.code == code ? 1 : 0;
    EXPECT_EQ(rows, 1) << "code " << code;
    const Norva::PropertyTypeInfo* found = Norva::FindPropertyType(code);
    ASSERT_NE(found, nullptr) << "code " << code;
    EXPECT_EQ(found->code, code);
    // Compares addresses, not contents: both lookups must lead to the same table row, so a copy
    // would not pass.
    EXPECT_EQ(&Norva::kPropertyTypes[Norva::PropertyTypeIndex(code)], found);
  }
  // The first code past the end is tried as well as small and negative ones. A miss is null from
  // one lookup and kPropertyTypeCount from the other, so callers must test the index before using
  // it.
  for (int code : {-1, 0, 1, assets::kPropertyReference + 1, 1000}) {
    EXPECT_EQ(Norva::FindPropertyType(code), nullptr) << "code " << code;
    EXPECT_EQ(Norva::PropertyTypeIndex(code), Norva::kPropertyTypeCount) << "code " << code;
  }
}

TEST(PropertyTypesTest, ListNamesAreDistinct) {
  std::set<std::string> names;
  for (const Norva::PropertyTypeInfo& type : Norva::kPropertyTypes) {
    // Rows may have no list name, and building a std::string from null is undefined, so these are
    // skipped before the insert.
    if (type.listName == nullptr) continue;
    EXPECT_TRUE(names.insert(type.listName).second) << type.listName;
  }
}

// Centimetres in one of the unit, by its symbol.
struct UnitCase {
  int code;
  const char* symbol;
  double centimetres;
};

TEST(UnitsTest, EachCodeNamesTheSameLengthAsItsFrameworkUnitAndSymbol) {
  const UnitCase cases[] = {
      {assets::kUnitCodeMeter, "m", 100.0},     {assets::kUnitCodeKilometer, "km", 100000.0},
      {assets::kUnitCodeCentimeter, "cm", 1.0}, {assets::kUnitCodeMillimeter, "mm", 0.1},
      {assets::kUnitCodeInch, "in", 2.54},      {assets::kUnitCodeFoot, "ft", 30.48},
      {assets::kUnitCodeYard, "yard", 91.44},   {assets::kUnitCodeMile, "mi", 160934.4},
  };
  for (const UnitCase& unitCase : cases) {
    const Norva::UnitInfo& info = Norva::UnitOfCode(unitCase.code);
    EXPECT_EQ(info.code, unitCase.code);
    EXPECT_STREQ(info.symbol, unitCase.symbol);
    // The tolerance is relative: 1e-10 cm for a millimetre (0.1), about 0.00016 cm for a mile
    // (160934.4).
    EXPECT_NEAR(Norva::UnitUtil::ScaleFactorToCM(info.unit), unitCase.centimetres, 1e-9 * unitCase.centimetres)
        << unitCase.symbol;
  }
}

TEST(UnitsTest, NoneAndUnknownCodesHaveNoUnitAndNoSymbol) {
  // The cast gives the braced list a single element type, which the range-for needs to deduce it.
  for (int code : {static_cast<int>(assets::kUnitCodeNone), 1, 0x2000, -1}) {
    const Norva::UnitInfo& info = Norva::UnitOfCode(code);
    EXPECT_EQ(info.unit, Norva::kUnitNone) << "code " << code;
    // An unknown code still yields a row whose symbol is an empty string; EXPECT_STREQ would fail
    // on null.
    EXPECT_STREQ(info.symbol, "") << "code " << code;
  }
}

}  // namespace
