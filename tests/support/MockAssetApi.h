// GoogleMock fakes of every interface of the asset API, for the failure paths
// that the real host never produces. The interfaces hide their destructors;
// the fakes make theirs public so that a test can own them on the stack.
//
// Each fake's constructor and destructor are defined in MockAssetApi.cpp:
// the compiler then emits the fakes' virtual functions there once, not in
// every test that includes this header, which halves the tests' build time.
//
// Mocks are not host objects: LiveObjectCount() does not see them. A fake
// handed to code under test must outlive every call that code makes on it.
//
//   testsupport::MockAssetInstance instance;
//   testsupport::MockProperty property;
//   EXPECT_CALL(instance, findProperty(testsupport::TextIs("generic_diffuse")))
//       .WillOnce(::testing::Return(&property));
//   EXPECT_CALL(manager, getLibraryPath(1, ::testing::_))
//       .WillOnce(testsupport::FillText<1>("/lib/system"));
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include <gmock/gmock.h>

#include "corvane/platform/assets/AssetApi.h"

namespace testsupport {

namespace assets = corvane::platform::assets;
using corvane::platform::core::string::IString;

// Matches an IString argument by its UTF-8 text.
MATCHER_P(TextIs, text, "text is \"" + std::string(text) + "\"") { return arg.toUtf8() == std::string(text); }

// An action that writes `text` into the IString out argument number N and
// answers true.
template <std::size_t N>
auto FillText(const std::string& text) {
  // The lambda holds its own copy of `text`, because the action runs later, when the caller's
  // string may be gone. Its generic parameters let the same action fit mocked methods of different
  // signatures, provided they answer something a bool converts to.
  return [text](auto&&... args) -> bool {
    // N counts from zero: in getLibraryPath(index, path) the text goes to N = 1, in
    // extractFile(path, uri, folder, flags) to N = 0. The tuple holds references, so the caller's
    // own object is written. An N that names a number or a const IString does not compile.
    IString& out = std::get<N>(std::forward_as_tuple(args...));
    // The length is passed along, so the text is not cut at an embedded zero character on this
    // side.
    out.assignUtf8(text.data(), text.size());
    return true;
  };
}

// As with the other fakes here, a method without an action answers GoogleMock's default: false,
// zero or a null pointer, and nothing for void. A call to a method with no expectation at all only
// prints a warning; once a method has an EXPECT_CALL, a call that matches none fails the test.
class MockScalarRange : public assets::IScalarRange {
 public:
  MockScalarRange();
  ~MockScalarRange() override;
  // Not worked out from the bounds: with a minimum of 0 and a maximum of 1 scripted, contains(0.5)
  // still answers false until it is given an answer of its own.
  MOCK_METHOD(bool, contains, (double value), (const, override));
  // Whether a bound exists and what it is are scripted apart. Left alone, the fake has no bounds,
  // and the two getters answer 0.0.
  MOCK_METHOD(bool, hasMinimum, (), (const, override));
  MOCK_METHOD(double, getMinimum, (), (const, override));
  MOCK_METHOD(bool, hasMaximum, (), (const, override));
  MOCK_METHOD(double, getMaximum, (), (const, override));
};

// The name travels through the out argument and the bool tells success: FillText<0>("red")
// supplies both, while the default answers false and leaves the caller's string as it was.
class MockChoiceEntry : public assets::IChoiceEntry {
 public:
  MockChoiceEntry();
  ~MockChoiceEntry() override;
  MOCK_METHOD(bool, getName, (IString & name), (const, override));
};

// The count and the entries are not tied together. A list of two needs getEntryCount to answer 2
// and getEntry to answer for 0 and for 1; an index left out of the script yields null, which is
// also the way to play a broken list.
class MockChoiceList : public assets::IChoiceList {
 public:
  MockChoiceList();
  ~MockChoiceList() override;
  MOCK_METHOD(int, getEntryCount, (), (const, override));
  MOCK_METHOD(const assets::IChoiceEntry*, getEntry, (int index), (const, override));
};

// A value object with no typed view.
class MockValue : public assets::IValue {
 public:
  MockValue();
  ~MockValue() override;
  // Zero unless scripted, so by default this is an empty value.
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
};

// Nothing is stored: a text given to setString does not come back from getString. A test that
// needs the round trip has to script both sides.
class MockStringValue : public assets::IStringValue {
 public:
  MockStringValue();
  ~MockStringValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(bool, getString, (IString & text, unsigned int index), (const, override));
  // The text comes first and the index second, so setString(TextIs("oak"), 0) expects "oak" at
  // index 0. TextIs compares the content of the IString.
  MOCK_METHOD(bool, setString, (const IString& text, unsigned int index), (override));
};

// Reading and writing are separate expectations, so a test can let getUri succeed with FillText<0>
// and have setUri answer false, to reach the path where only the write fails.
class MockUriValue : public assets::IUriValue {
 public:
  MockUriValue();
  ~MockUriValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(bool, getUri, (IString & uri, unsigned int index), (const, override));
  MOCK_METHOD(bool, setUri, (const IString& uri, unsigned int index), (override));
};

// A URI value that can also be read as text, as the host's are.
class MockUriStringValue : public assets::IUriValue, public assets::IStringValue {
 public:
  MockUriStringValue();
  ~MockUriStringValue() override;
  // One override serves both bases: a count scripted here is seen through the URI view and through
  // the text view alike.
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(bool, getUri, (IString & uri, unsigned int index), (const, override));
  MOCK_METHOD(bool, setUri, (const IString& uri, unsigned int index), (override));
  // Independent of getUri, so the two views can be made to disagree, or one can fail while the
  // other answers.
  MOCK_METHOD(bool, getString, (IString & text, unsigned int index), (const, override));
  MOCK_METHOD(bool, setString, (const IString& text, unsigned int index), (override));
};

// The UUID can only be read through this interface. A failing read is the default answer, false,
// with the out string untouched.
class MockUuidValue : public assets::IUuidValue {
 public:
  MockUuidValue();
  ~MockUuidValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(bool, getUuid, (IString & uuid, unsigned int index), (const, override));
};

// A value with both a UUID and a text view, as some hosts give UUIDs.
class MockUuidStringValue : public assets::IUuidValue, public assets::IStringValue {
 public:
  MockUuidStringValue();
  ~MockUuidStringValue() override;
  // Shared by the UUID and the text view, so a single expectation counts the calls made through
  // either.
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(bool, getUuid, (IString & uuid, unsigned int index), (const, override));
  MOCK_METHOD(bool, getString, (IString & text, unsigned int index), (const, override));
  MOCK_METHOD(bool, setString, (const IString& text, unsigned int index), (override));
};

// getBoolean hands back the value itself and has no way to report failure: the unscripted answer
// false looks the same as a stored false. Only setBoolean can be made to fail.
class MockBooleanValue : public assets::IBooleanValue {
 public:
  MockBooleanValue();
  ~MockBooleanValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(bool, getBoolean, (unsigned int index), (const, override));
  MOCK_METHOD(bool, setBoolean, (bool value, unsigned int index), (override));
};

// As the value is the answer, an unscripted getInteger reads as 0. In setInteger the value
// precedes the index: setInteger(7, 2) expects 7 at index 2, and swapping the two would still
// compile.
class MockIntegerValue : public assets::IIntegerValue {
 public:
  MockIntegerValue();
  ~MockIntegerValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(std::int32_t, getInteger, (unsigned int index), (const, override));
  MOCK_METHOD(bool, setInteger, (std::int32_t value, unsigned int index), (override));
};

// The number, its unit and its range are three unrelated answers. setScalar does not consult the
// range, so a refused value has to be scripted as false.
class MockScalarValue : public assets::IScalarValue {
 public:
  MockScalarValue();
  ~MockScalarValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(double, getScalar, (unsigned int index), (const, override));
  MOCK_METHOD(bool, setScalar, (double value, unsigned int index), (override));
  MOCK_METHOD(int, getUnit, (), (const, override));
  // Null by default, which lets a test run the code under test without a range. A MockScalarRange
  // returned here stays owned by the test.
  MOCK_METHOD(const assets::IScalarRange*, getRange, (), (const, override));
};

// A colour is passed as four separate doubles, followed by the index.
class MockColorValue : public assets::IColorValue {
 public:
  MockColorValue();
  ~MockColorValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  // FillText does not fit number arguments. Combine ::testing::SetArgReferee<0> to <3>, for red to
  // alpha, with Return(true) in DoAll; the Return comes last because DoAll answers with its last
  // action.
  MOCK_METHOD(bool, getColor, (double& red, double& green, double& blue, double& alpha, unsigned int index),
              (const, override));
  MOCK_METHOD(bool, setColor, (double red, double green, double blue, double alpha, unsigned int index),
              (override));
};

// The selection is not checked against the list: getSelection may answer 7 while the list has two
// entries, which plays a selection out of range. Unscripted, the selection is 0 and the list is
// null.
class MockChoiceListValue : public assets::IChoiceListValue {
 public:
  MockChoiceListValue();
  ~MockChoiceListValue() override;
  MOCK_METHOD(unsigned int, getCount, (), (const, override));
  MOCK_METHOD(std::int32_t, getSelection, (unsigned int index), (const, override));
  MOCK_METHOD(bool, setSelection, (std::int32_t entry, unsigned int index), (override));
  MOCK_METHOD(const assets::IChoiceList*, getChoiceList, (), (const, override));
};

// The connection methods do not influence each other: after connectAsset, isConnected still
// answers false and getConnectedInstanceCount 0 unless the test scripts them.
class MockProperty : public assets::IProperty {
 public:
  MockProperty();
  ~MockProperty() override;
  MOCK_METHOD(bool, getName, (IString & name), (const, override));
  MOCK_METHOD(int, getType, (), (const, override));
  MOCK_METHOD(unsigned int, getFlags, (), (const, override));
  MOCK_METHOD(assets::IValue*, getValue, (), (const, override));
  // Separate from getValue. An expectation on the one does not cover the other, so code that asks
  // for the editable value gets null here even when getValue is scripted.
  MOCK_METHOD(assets::IValue*, getValueForEdit, (), (override));
  MOCK_METHOD(bool, isConnected, (), (const, override));
  MOCK_METHOD(void, setConnectedFlag, (int connected), (override));
  MOCK_METHOD(bool, connectAsset, (assets::IAssetInstance * instance), (override));
  MOCK_METHOD(unsigned int, getConnectedInstanceCount, (), (const, override));
  MOCK_METHOD(assets::IAssetInstance*, getConnectedInstance, (unsigned int index), (const, override));
};

// Unscripted, isValid answers false and a loop over the iterator ends at once. next() moves
// nothing, so isValid has to change its answer by itself: for one property,
// WillOnce(Return(true)), then WillRepeatedly(Return(false)). Answering true for ever would keep
// such a loop running.
class MockPropertyIterator : public assets::IPropertyIterator {
 public:
  MockPropertyIterator();
  ~MockPropertyIterator() override;
  MOCK_METHOD(bool, isValid, (), (const, override));
  MOCK_METHOD(assets::IProperty*, current, (), (const, override));
  MOCK_METHOD(void, next, (), (override));
};

// Both texts come through argument 0, so FillText<0> serves either. Letting one fail while the
// other succeeds tests each lookup alone.
class MockSchemaDefinition : public assets::ISchemaDefinition {
 public:
  MockSchemaDefinition();
  ~MockSchemaDefinition() override;
  MOCK_METHOD(bool, getSchemaName, (IString & name), (const, override));
  MOCK_METHOD(bool, getAssetType, (IString & type), (const, override));
};

// The reference methods only record calls: release() does not delete the fake, which is what
// allows it to live on the stack.
class MockAssetDefinition : public assets::IAssetDefinition {
 public:
  MockAssetDefinition();
  ~MockAssetDefinition() override;
  MOCK_METHOD(bool, getId, (IString & id), (const, override));
  MOCK_METHOD(bool, getLibraryId, (IString & libraryId), (const, override));
  MOCK_METHOD(const assets::ISchemaDefinition*, getSchemaDefinition, (), (const, override));
  MOCK_METHOD(unsigned int, getKeywordCount, (), (const, override));
  // The keyword is argument 1, between the index and the locale, so it takes FillText<1>;
  // getCategory has the same layout. The matching count must be scripted too, or a caller that
  // loops up to it asks for nothing.
  MOCK_METHOD(bool, getKeyword, (unsigned int index, IString& keyword, const IString& locale), (const, override));
  MOCK_METHOD(unsigned int, getCategoryCount, (), (const, override));
  MOCK_METHOD(bool, getCategory, (unsigned int index, IString& category, const IString& locale),
              (const, override));
  MOCK_METHOD(void, addReference, (), (const, override));
  MOCK_METHOD(void, release, (), (const, override));
};

class MockLibraryRequest : public assets::ILibraryRequest {
 public:
  MockLibraryRequest();
  ~MockLibraryRequest() override;
  // The descriptor is a pointer, and a plain expected value compares addresses. Use
  // ::testing::Pointee or a matcher of its own to check what it points to.
  MOCK_METHOD(assets::IAssetLibrary*, requestLibrary, (const assets::LibraryDescriptor* descriptor), (override));
};

// Counting is not simulated: a test that cares whether references balance expects addReference and
// release the wanted number of times.
class MockAssetInstance : public assets::IAssetInstance {
 public:
  MockAssetInstance();
  ~MockAssetInstance() override;
  MOCK_METHOD(void, addReference, (), (const, override));
  MOCK_METHOD(void, release, (), (const, override));
  // The name arrives as an IString, hence TextIs. A name that the script answers with null plays a
  // missing property.
  MOCK_METHOD(assets::IProperty*, findProperty, (const IString& name), (const, override));
  MOCK_METHOD(assets::IProperty*, findPropertyForEdit, (const IString& name), (const, override));
  // To see that an iterator is given back, expect releasePropertyIterator with the very pointer
  // returned here. Nothing in the fake links the two calls.
  MOCK_METHOD(assets::IPropertyIterator*, createPropertyIterator, (int flags), (const, override));
  MOCK_METHOD(void, releasePropertyIterator, (assets::IPropertyIterator * iterator), (const, override));
  MOCK_METHOD(assets::IAssetInstance*, getRenderAppearance, (), (const, override));
  MOCK_METHOD(const assets::ISchemaDefinition*, getDefinition, (), (const, override));
  MOCK_METHOD(assets::IAssetDefinition*, getAssetDefinition, (), (const, override));
  MOCK_METHOD(bool, getVersionGuid, (IString & guid), (const, override));
  MOCK_METHOD(bool, getInstanceId, (IString & id), (const, override));
  MOCK_METHOD(bool, commitChanges, (), (override));
  // Independent of resolveReferences: by default nothing is unresolved, and yet an attempt to
  // resolve answers false.
  MOCK_METHOD(bool, hasUnresolvedReferences, (), (const, override));
  MOCK_METHOD(bool, resolveReferences, (assets::ILibraryRequest * request), (override));
};

// Unscripted, the result says it is not empty but holds a null asset. A plain miss needs isEmpty
// to answer true.
class MockAssetLookupResult : public assets::AssetLookupResult {
 public:
  MockAssetLookupResult();
  ~MockAssetLookupResult() override;
  MOCK_METHOD(bool, isEmpty, (), (const, override));
  MOCK_METHOD(assets::IAssetDefinition*, getAsset, (), (const, override));
};

class MockAssetLibrary : public assets::IAssetLibrary {
 public:
  MockAssetLibrary();
  ~MockAssetLibrary() override;
  // Null by default, which is a different outcome from a result that says it is empty. A returned
  // result is expected back in releaseResult, with the same pointer.
  MOCK_METHOD(assets::AssetLookupResult*, findAsset, (const IString& assetId), (override));
  MOCK_METHOD(void, releaseResult, (assets::AssetLookupResult * result), (override));
  MOCK_METHOD(assets::IAssetInstance*, instantiate, (const assets::IAssetDefinition* asset), (override));
  // The extracted path is argument 0, ahead of the inputs. FillText<0> only reports a path; no
  // file is made, so a test that goes on to read it must create the file itself.
  MOCK_METHOD(bool, extractFile, (IString & path, const IString& uri, const IString& folder, int flags),
              (override));
  MOCK_METHOD(bool, getIdentifier, (IString & identifier), (const, override));
  MOCK_METHOD(bool, getPath, (IString & path), (const, override));
  MOCK_METHOD(unsigned int, getAssetCount, (), (const, override));
  MOCK_METHOD(bool, getAssetId, (unsigned int index, IString& id), (const, override));
};

// Each step can fail alone: let addAsset succeed and write answer false to reach the failure after
// the assets have been gathered.
class MockAssetSerializer : public assets::IAssetSerializer {
 public:
  MockAssetSerializer();
  ~MockAssetSerializer() override;
  // The id is an out argument behind the instance, so it takes FillText<1>.
  MOCK_METHOD(bool, addAsset, (const assets::IAssetInstance* instance, IString& id), (override));
  MOCK_METHOD(bool, write, (corvane::platform::core::io::IDataStream * stream, int flags), (override));
  MOCK_METHOD(bool, writeToString, (IString & text, int flags), (override));
  MOCK_METHOD(void, release, (), (override));
};

// What read() answers has no effect on the asset count or on getAsset, so a successful read can be
// followed by zero assets or a null one.
class MockAssetDeserializer : public assets::IAssetDeserializer {
 public:
  MockAssetDeserializer();
  ~MockAssetDeserializer() override;
  MOCK_METHOD(bool, read, (corvane::platform::core::io::IDataStream * stream, assets::ILibraryRequest* request),
              (override));
  MOCK_METHOD(assets::IAssetInstance*, getAsset, (const IString& id), (override));
  MOCK_METHOD(bool, extractFile, (IString & path, const IString& uri, const IString& folder, int flags),
              (override));
  MOCK_METHOD(unsigned int, getAssetCount, (), (const, override));
  MOCK_METHOD(bool, getAssetId, (unsigned int index, IString& id), (const, override));
  // The size is a number in argument 1: pair SetArgReferee<1> with Return(true). The default
  // answers false and leaves the caller's variable alone.
  MOCK_METHOD(bool, getFileSize, (const IString& uri, std::uint64_t& size), (const, override));
  MOCK_METHOD(void, release, (), (override));
};

// The folders added are not remembered: hasTextureFolder answers false after addTextureFolder
// unless it is scripted.
class MockManagerSettings : public assets::ManagerSettings {
 public:
  MockManagerSettings();
  ~MockManagerSettings() override;
  MOCK_METHOD(void, setLibraryDirectory, (const IString& directory), (override));
  MOCK_METHOD(void, addTextureFolder, (const IString& folder), (override));
  // Here the input comes first and the result second, so the full path takes FillText<1>.
  MOCK_METHOD(bool, resolveFilePath, (const IString& path, IString& fullPath), (const, override));
  MOCK_METHOD(bool, hasTextureFolder, (const IString& folder), (const, override));
  MOCK_METHOD(void, removeTextureFolder, (const IString& folder), (override));
};

// By default initialize() answers false and getSettings() null, so a test of anything later has to
// script these first if the code under test calls them.
class MockAssetLibraryManager : public assets::IAssetLibraryManager {
 public:
  MockAssetLibraryManager();
  ~MockAssetLibraryManager() override;
  MOCK_METHOD(bool, initialize, (), (override));
  MOCK_METHOD(void, release, (), (override));
  MOCK_METHOD(assets::ManagerSettings*, getSettings, (), (override));
  MOCK_METHOD(bool, getSystemLibraryDirectory, (IString & directory), (const, override));
  MOCK_METHOD(unsigned int, getLibraryCount, (), (const, override));
  // The type is an int, so it is set with SetArgReferee<1>, unlike the path in the next method,
  // which FillText<1> fills.
  MOCK_METHOD(bool, getLibraryType, (unsigned int index, int& type), (const, override));
  MOCK_METHOD(bool, getLibraryPath, (unsigned int index, IString& path), (const, override));
  // A failed open is null here, with the reason asked for separately through getLastLibraryError.
  // A test of the error report scripts both.
  MOCK_METHOD(assets::IAssetLibrary*, openLibrary, (const IString& path), (override));
  MOCK_METHOD(bool, getLastLibraryError, (assets::LibraryError & error), (const, override));
  MOCK_METHOD(void, closeLibrary, (assets::IAssetLibrary * library), (override));
  MOCK_METHOD(assets::IAssetLibrary*, findLibrary, (const IString& identifier), (override));
  MOCK_METHOD(assets::IAssetSerializer*, createSerializer, (const assets::IAssetSerializer::Options& options),
              (override));
  // Null unless scripted, like createSerializer. A returned fake gets its release() recorded and
  // is not destroyed by it.
  MOCK_METHOD(assets::IAssetDeserializer*, createDeserializer, (), (override));
};

}  // namespace testsupport
