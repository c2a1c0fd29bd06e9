// The unit codes of scalar values, mapped once to the framework's unit and to
// the symbol shown for it. Constants only; any thread.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norvacore/Enums.h"

namespace Norva {

struct UnitInfo {
  int code;
  UnitTypeEnum unit;
  const char* symbol;
};

inline constexpr UnitInfo kNoUnit = {corvane::platform::assets::kUnitCodeNone, kUnitNone, ""};

inline constexpr UnitInfo kUnits[] = {
    {corvane::platform::assets::kUnitCodeMeter, kUnitMeter, "m"},
    {corvane::platform::assets::kUnitCodeKilometer, kUnitKilometer, "km"},
    {corvane::platform::assets::kUnitCodeCentimeter, kUnitCentimeter, "cm"},
    {corvane::platform::assets::kUnitCodeMillimeter, kUnitMillimeter, "mm"},
    {corvane::platform::assets::kUnitCodeInch, kUnitInch, "in"},
    {corvane::platform::assets::kUnitCodeFoot, kUnitFoot, "ft"},
    {corvane::platform::assets::kUnitCodeYard, kUnitYard, "yard"},
    {corvane::platform::assets::kUnitCodeMile, kUnitMile, "mi"},
};

// The row of a unit code; kNoUnit for none and for a code not listed.
inline const UnitInfo& UnitOfCode(int code) {
  for (const UnitInfo& info : kUnits) {
    if (info.code == code) return info;
  }
  return kNoUnit;
}

}  // namespace Norva
