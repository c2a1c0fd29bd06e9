// Out-of-line destructors of the asset API interfaces, so that their virtual
// tables and type information live once, in the platform library.
#include "corvane/platform/assets/AssetApi.h"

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

}  // namespace assets
}  // namespace platform
}  // namespace corvane
