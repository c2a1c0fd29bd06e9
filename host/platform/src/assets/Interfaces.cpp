// Out-of-line destructors of the asset API interfaces, so that their virtual
// tables and type information live once, in the platform library, and the
// few members the interfaces define themselves.
#include "corvane/platform/assets/AssetApi.h"

#include <string>

namespace corvane {
namespace platform {
namespace assets {

IScalarRange::~IScalarRange() = default;
IChoiceEntry::~IChoiceEntry() = default;
IChoiceList::~IChoiceList() = default;
IPropertyConstTable::~IPropertyConstTable() = default;
IPropertyConstTable::IProperty::~IProperty() = default;
IPropertyConstTable::IProperty::IValue::~IValue() = default;
IStringValue::~IStringValue() = default;
IUriValue::~IUriValue() = default;
IUuidValue::~IUuidValue() = default;
IBooleanValue::~IBooleanValue() = default;
IIntegerValue::~IIntegerValue() = default;
IScalarValue::~IScalarValue() = default;
IColorValue::~IColorValue() = default;
IChoiceListValue::~IChoiceListValue() = default;
IPropertyIterator::~IPropertyIterator() = default;
ISchemaDefinition::~ISchemaDefinition() = default;
IAssetDefinition::~IAssetDefinition() = default;
ILibraryRequest::~ILibraryRequest() = default;
IAssetInstance::~IAssetInstance() = default;
AssetLookupResult::~AssetLookupResult() = default;
IAssetLibrary::~IAssetLibrary() = default;
IAssetSerializer::~IAssetSerializer() = default;
IAssetDeserializer::~IAssetDeserializer() = default;
ManagerSettings::~ManagerSettings() = default;
IAssetLibraryManager::~IAssetLibraryManager() = default;

// The answer for a manager that records no errors: false, with `error` left untouched. The two
// members below build on this one, so overriding it alone gives them matching answers.
bool IAssetLibraryManager::getLastLibraryError(LibraryError& /*error*/) const { return false; }

// Asks for the last error into a scratch object and counts the outcome, so the result here is 0 or
// 1.
unsigned int IAssetLibraryManager::getLastLibraryErrorCount() const {
  LibraryError error;
  return getLastLibraryError(error) ? 1 : 0;
}

// Any index but 0 is refused before the look-up, which leaves `error` as the caller passed it.
bool IAssetLibraryManager::getLastLibraryErrorAt(unsigned int index, LibraryError& error) const {
  return index == 0 && getLastLibraryError(error);
}

// Builds "file:line:column: message" and drops what is not set: "a.json", 3, 7 and "bad" give
// "a.json:3:7: bad", without the file "3:7: bad", and with neither file nor line just "bad".
core::string::UTF8String LibraryError::describe() const {
  std::string text = file.string();
  // Without a positive line the column is left out too.
  if (line > 0) text += (text.empty() ? "" : ":") + std::to_string(line) + ":" + std::to_string(column);
  // Tested after the position is added, so a message with nothing before it gets no leading ": ".
  if (!text.empty()) text += ": ";
  text += message.string();
  return core::string::UTF8String(text);
}

}  // namespace assets
}  // namespace platform
}  // namespace corvane
