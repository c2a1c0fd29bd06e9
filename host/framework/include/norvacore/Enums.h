// Enumerations shared by the framework interfaces.
#pragma once

namespace Norva {

// Answer of every render-style and texture getter.
enum IsValueSpecifiedEnum {
  kValueNotSpecified = 0,
  kValueSpecified = 1,
};

// Length units. Only the values below are produced by the plug-in library.
enum UnitTypeEnum {
  kUnitNone = 0,
  kUnitKilometer = 8,
  kUnitMeter = 11,
  kUnitCentimeter = 13,
  kUnitMillimeter = 14,
  kUnitInch = 28,
  kUnitFoot = 31,
  kUnitYard = 32,
  kUnitMile = 33,
};

enum SnapshotVersionEnum {
  kSnapshotCurrent = 0,
  kSnapshotPrevious = 1,
};

}  // namespace Norva
