// Names of the Generic properties that both conversion directions use. They
// are built once when the library is loaded and only read afterwards, so any
// thread may read them once loading is done.
#pragma once

#include "corvane/platform/core/String.h"

namespace Norva {
namespace propertynames {

// UTF-8 forms, for the property writes and connections of a Generic material.
extern const corvane::platform::core::string::UTF8String kGenericDiffuse;
extern const corvane::platform::core::string::UTF8String kGenericBumpMap;

// Wide forms, for the texture channels read back from a Generic material.
extern const corvane::platform::core::string::WideString kGenericDiffuseWide;
extern const corvane::platform::core::string::WideString kGenericBumpMapWide;
extern const corvane::platform::core::string::WideString kGenericCutoutOpacityWide;

}  // namespace propertynames
}  // namespace Norva
