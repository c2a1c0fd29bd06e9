/*
 * Defines the shared property names; the header's extern declarations give these const objects the
 * external linkage that other files need.
 */
#include "convert/PropertyNames.h"

namespace Norva {
namespace propertynames {

const corvane::platform::core::string::UTF8String kGenericDiffuse("generic_diffuse");
const corvane::platform::core::string::UTF8String kGenericBumpMap("generic_bump_map");

// Diffuse and bump map must keep the UTF-8 spellings above to name the same properties.
const corvane::platform::core::string::WideString kGenericDiffuseWide(L"generic_diffuse");
const corvane::platform::core::string::WideString kGenericBumpMapWide(L"generic_bump_map");
const corvane::platform::core::string::WideString kGenericCutoutOpacityWide(L"generic_cutout_opacity");

}  // namespace propertynames
}  // namespace Norva
