#include "jsonexport/JsonTree.h"

#include <new>

#include "jsonexport/JsonNumber.h"

namespace Norva {

namespace {

// Not cJSON_free itself as the deleter: on 32-bit Windows cJSON's functions
// are __stdcall and do not convert to a plain function pointer.
struct PrintedTextDeleter {
  void operator()(char* text) const { cJSON_free(text); }
};

JsonPtr Owned(cJSON* item) {
  if (item == nullptr) throw std::bad_alloc();
  return JsonPtr(item);
}

}  // namespace

JsonPtr NewJsonObject() { return Owned(cJSON_CreateObject()); }
JsonPtr NewJsonArray() { return Owned(cJSON_CreateArray()); }
JsonPtr NewJsonString(const char* text) { return Owned(cJSON_CreateString(text)); }
JsonPtr NewJsonBool(bool value) { return Owned(cJSON_CreateBool(value ? 1 : 0)); }

JsonPtr NewJsonNumber(double value) {
  char text[kJsonNumberBufferSize];
  FormatJsonNumber(value, text);
  return Owned(cJSON_CreateRaw(text));
}

cJSON* AddJsonMember(cJSON* object, const char* name, JsonPtr item) {
  // cJSON copies the name; when that copy fails the item stays ours and is
  // freed by the owner on the way out.
  if (!cJSON_AddItemToObject(object, name, item.get())) throw std::bad_alloc();
  return item.release();
}

cJSON* AddJsonFixedMember(cJSON* object, const char* name, JsonPtr item) {
  if (!cJSON_AddItemToObjectCS(object, name, item.get())) throw std::bad_alloc();
  return item.release();
}

cJSON* AddJsonElement(cJSON* array, JsonPtr item) {
  if (!cJSON_AddItemToArray(array, item.get())) throw std::bad_alloc();
  return item.release();
}

std::string PrintJsonDocument(const cJSON* root) {
  char* printed = cJSON_Print(root);
  if (printed == nullptr) throw std::bad_alloc();
  std::unique_ptr<char, PrintedTextDeleter> owner(printed);
  return std::string(printed);
}

}  // namespace Norva
