/*
 * Gives the asset API fakes their constructors and destructors out of line, all of them defaulted.
 * Constructing a fake sets up its GoogleMock methods with no expectations; destroying it verifies
 * the ones a test has set, so an unmet EXPECT_CALL is reported from these destructors at the
 * latest. A test executable that creates a fake has to link this code. The definitions share no
 * state, and their order does not matter.
 */
#include "support/MockAssetApi.h"

namespace testsupport {

// A function defaulted outside its class is neither inline nor implicit: its body is emitted at
// this point, whether or not this file uses it.
MockScalarRange::MockScalarRange() = default;
MockScalarRange::~MockScalarRange() = default;
MockChoiceEntry::MockChoiceEntry() = default;
MockChoiceEntry::~MockChoiceEntry() = default;
MockChoiceList::MockChoiceList() = default;
MockChoiceList::~MockChoiceList() = default;
MockValue::MockValue() = default;
MockValue::~MockValue() = default;
MockStringValue::MockStringValue() = default;
MockStringValue::~MockStringValue() = default;
MockUriValue::MockUriValue() = default;
MockUriValue::~MockUriValue() = default;
// This fake has two interface bases; the one destructor below takes down both, together with the
// mocked methods.
MockUriStringValue::MockUriStringValue() = default;
MockUriStringValue::~MockUriStringValue() = default;
MockUuidValue::MockUuidValue() = default;
MockUuidValue::~MockUuidValue() = default;
MockUuidStringValue::MockUuidStringValue() = default;
MockUuidStringValue::~MockUuidStringValue() = default;
MockBooleanValue::MockBooleanValue() = default;
MockBooleanValue::~MockBooleanValue() = default;
MockIntegerValue::MockIntegerValue() = default;
MockIntegerValue::~MockIntegerValue() = default;
MockScalarValue::MockScalarValue() = default;
MockScalarValue::~MockScalarValue() = default;
MockColorValue::MockColorValue() = default;
MockColorValue::~MockColorValue() = default;
MockChoiceListValue::MockChoiceListValue() = default;
MockChoiceListValue::~MockChoiceListValue() = default;
MockProperty::MockProperty() = default;
MockProperty::~MockProperty() = default;
MockPropertyIterator::MockPropertyIterator() = default;
MockPropertyIterator::~MockPropertyIterator() = default;
MockSchemaDefinition::MockSchemaDefinition() = default;
MockSchemaDefinition::~MockSchemaDefinition() = default;
MockAssetDefinition::MockAssetDefinition() = default;
MockAssetDefinition::~MockAssetDefinition() = default;
MockLibraryRequest::MockLibraryRequest() = default;
MockLibraryRequest::~MockLibraryRequest() = default;
MockAssetInstance::MockAssetInstance() = default;
MockAssetInstance::~MockAssetInstance() = default;
MockAssetLookupResult::MockAssetLookupResult() = default;
MockAssetLookupResult::~MockAssetLookupResult() = default;
MockAssetLibrary::MockAssetLibrary() = default;
MockAssetLibrary::~MockAssetLibrary() = default;
MockAssetSerializer::MockAssetSerializer() = default;
MockAssetSerializer::~MockAssetSerializer() = default;
MockAssetDeserializer::MockAssetDeserializer() = default;
MockAssetDeserializer::~MockAssetDeserializer() = default;
MockManagerSettings::MockManagerSettings() = default;
MockManagerSettings::~MockManagerSettings() = default;
// A new fake needs such a pair here as well: declared in the header but not defined, it compiles
// and then fails to link.
MockAssetLibraryManager::MockAssetLibraryManager() = default;
MockAssetLibraryManager::~MockAssetLibraryManager() = default;

}  // namespace testsupport
