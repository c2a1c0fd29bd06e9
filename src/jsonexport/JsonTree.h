// Small owners and builders over cJSON trees for the material document.
//
// Every builder answers an owned item and throws std::bad_alloc when cJSON
// cannot allocate, so a half-built tree is always freed by its owner. Numbers
// enter the tree as raw items holding our own text (JsonNumber.h); cJSON's
// number printer is never used.
#pragma once

#include <memory>
#include <string>

#include <cjson/cJSON.h>

namespace Norva {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

JsonPtr NewJsonObject();
JsonPtr NewJsonArray();
JsonPtr NewJsonString(const char* text);
JsonPtr NewJsonBool(bool value);
JsonPtr NewJsonNumber(double value);

// Links item into object under name (appended last) or into array (appended
// last). The container takes the item over. Answer: the linked item, borrowed
// from the container.
cJSON* AddJsonMember(cJSON* object, const char* name, JsonPtr item);
cJSON* AddJsonElement(cJSON* array, JsonPtr item);
// Like AddJsonMember for a name that outlives the tree (a string literal):
// the tree points at it instead of copying it.
cJSON* AddJsonFixedMember(cJSON* object, const char* name, JsonPtr item);

// The tree in the document's text form: tab-indented objects, one-line
// arrays, no final line feed.
std::string PrintJsonDocument(const cJSON* root);

}  // namespace Norva
