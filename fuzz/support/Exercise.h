// Runs instances that came out of hostile input through what the exported
// API offers a caller, and checks what can be checked of the answers.
#pragma once

#include "norva/VelmarAssetInstanceSet.h"
#include "norvacore/Strings.h"

namespace fuzzsupport {

// For each of the first few instances: every render-style answer and the
// serialized form of an asset-backed style over it (the first one's form
// must read back), the conversion to common textures, and the JSON export of
// a style whose diffuse and bump textures are this instance and the next
// (the document must be JSON). Then the whole set is written as text and as
// a blob, and the blob must read back with every instance written. `folder`
// receives what the reads extract.
void ExerciseInstances(const Norva::VelmarAssetInstanceSet& instances, const Norva::UTF16String& folder);

}  // namespace fuzzsupport
