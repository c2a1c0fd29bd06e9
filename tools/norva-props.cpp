// norva-props: makes a Generic material instance from the system library,
// sets a colour and a scalar through VelmarUtil and prints every property of
// the instance with its type, value and unit.
//
//   norva-props [system-library-directory]
//
// Without an argument the built-in system library is used.

#include <cstdio>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Color.h"

namespace {

namespace assets = corvane::platform::assets;
namespace platform_string = corvane::platform::core::string;

// The unique_ptr hands the instance back through its own release() instead of delete. It never
// calls its deleter with a null pointer, so the check here only matters for a direct call.
struct InstanceReleaser {
  void operator()(assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using InstanceOwner = std::unique_ptr<assets::IAssetInstance, InstanceReleaser>;

// An iterator goes back through the instance that made it, so the deleter carries that instance.
// The instance has to outlive every IteratorOwner that refers to it.
struct IteratorReleaser {
  const assets::IAssetInstance* instance;
  void operator()(assets::IPropertyIterator* iterator) const {
    if (iterator != nullptr) instance->releasePropertyIterator(iterator);
  }
};
using IteratorOwner = std::unique_ptr<assets::IPropertyIterator, IteratorReleaser>;

// An unlisted number gives "unknown" and never null, which the %s in main relies on.
const char* TypeName(int type) {
  switch (type) {
    case assets::kPropertyText: return "text";
    case assets::kPropertyTextFurther: return "furthertext";
    case assets::kPropertyUri: return "uri";
    case assets::kPropertyBoolean: return "boolean";
    case assets::kPropertyInteger: return "integer";
    case assets::kPropertyScalar: return "scalar";
    case assets::kPropertyColor: return "color";
    case assets::kPropertyTexture: return "texture";
    case assets::kPropertyChoiceList: return "choice";
    case assets::kPropertyUuid: return "uuid";
    case assets::kPropertyReference: return "reference";
    default: return "unknown";
  }
}

// The default is the same dash that main prints for a property without a unit, so an unlisted unit
// and no unit look alike in the table.
const char* UnitName(Norva::UnitTypeEnum unit) {
  switch (unit) {
    case Norva::kUnitMeter: return "m";
    case Norva::kUnitKilometer: return "km";
    case Norva::kUnitCentimeter: return "cm";
    case Norva::kUnitMillimeter: return "mm";
    case Norva::kUnitInch: return "in";
    case Norva::kUnitFoot: return "ft";
    case Norva::kUnitYard: return "yd";
    case Norva::kUnitMile: return "mi";
    default: return "-";
  }
}

// Numbers are printed the same way whatever the process locale.
std::ostringstream NumberStream() {
  // A new stream takes the global locale, which may write a decimal comma or group digits. The
  // default precision of six significant digits stays, so 0.123456789 prints as 0.123457.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  return out;
}

// The quotes keep an empty text visible as a pair of quotes instead of a blank cell.
std::string Quoted(const platform_string::IString& text) { return "\"" + text.toUtf8() + "\""; }

// Every entry of the value, separated by "; ".
std::string ValueText(const assets::IProperty& property) {
  const assets::IValue* value = property.getValue();
  const int type = property.getType();
  // Textures and references are shown by how many instances they connect to, even when they also
  // have a value. A property of another type comes here only when it has no value object, so the
  // value pointer is never null below.
  if (type == assets::kPropertyTexture || type == assets::kPropertyReference || value == nullptr) {
    std::ostringstream out = NumberStream();
    out << property.getConnectedInstanceCount() << " connected";
    return out.str();
  }
  std::ostringstream out = NumberStream();
  // A value with no entries skips the loop and gives an empty string.
  for (unsigned int i = 0; i < value->getCount(); ++i) {
    if (i > 0) out << "; ";
    platform_string::UTF8String text;
    // The first view that matches wins. The URI and UUID views are tried before the string view,
    // so a value that offers several of them is read through the narrower one.
    if (const auto* uri = dynamic_cast<const assets::IUriValue*>(value)) {
      uri->getUri(text, i);
      out << Quoted(text);
    } else if (const auto* uuid = dynamic_cast<const assets::IUuidValue*>(value)) {
      uuid->getUuid(text, i);
      out << Quoted(text);
    } else if (const auto* string = dynamic_cast<const assets::IStringValue*>(value)) {
      string->getString(text, i);
      out << Quoted(text);
    } else if (const auto* boolean = dynamic_cast<const assets::IBooleanValue*>(value)) {
      out << (boolean->getBoolean(i) ? "true" : "false");
    } else if (const auto* integer = dynamic_cast<const assets::IIntegerValue*>(value)) {
      out << integer->getInteger(i);
    } else if (const auto* scalar = dynamic_cast<const assets::IScalarValue*>(value)) {
      out << scalar->getScalar(i);
    } else if (const auto* color = dynamic_cast<const assets::IColorValue*>(value)) {
      // The components start at zero, so the line below prints defined numbers even if the call
      // sets none of them.
      double red = 0, green = 0, blue = 0, alpha = 0;
      color->getColor(red, green, blue, alpha, i);
      out << "(" << red << ", " << green << ", " << blue << ", " << alpha << ")";
    } else if (const auto* choice = dynamic_cast<const assets::IChoiceListValue*>(value)) {
      const std::int32_t selection = choice->getSelection(i);
      const assets::IChoiceList* list = choice->getChoiceList();
      // The number is printed even when it leads to no entry. Selection 2 with an entry named Fine
      // prints as 2 "Fine", and without a list or entry as 2 "".
      const assets::IChoiceEntry* entry = list != nullptr ? list->getEntry(selection) : nullptr;
      if (entry != nullptr) entry->getName(text);
      out << selection << " " << Quoted(text);
    } else {
      // A value with none of the views above still gives one mark per entry, so the count of
      // entries stays visible.
      out << "?";
    }
  }
  return out.str();
}

}  // namespace

// Returns 2 for wrong usage, 1 when there is no Generic asset or a value was refused, and 0 when
// both values were set.
int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [system-library-directory]\n", argv[0]);
    return 2;
  }
  // Only takes effect before the system library is first used.
  if (argc == 2) Norva::VelmarContentUtil::SetVelmarContentPath(Norva::UTF8String(argv[1]));

  InstanceOwner generic(Norva::VelmarUtil::GetAssetInstance("Generic"));
  if (!generic) {
    std::fprintf(stderr, "norva-props: the system library gives no Generic asset\n");
    return 1;
  }

  // Neither result stops the run. The table is still printed after a refusal, and both results
  // decide the exit code at the end.
  const bool colorSet = Norva::VelmarUtil::SetPropertyValue(generic.get(), "generic_diffuse",
                                                            Norva::Color(0.8, 0.25, 0.1, 1.0));
  const bool scalarSet = Norva::VelmarUtil::SetPropertyValue(generic.get(), "generic_glossiness", 0.75);
  std::printf("Generic instance from the system library\n");
  std::printf("set generic_diffuse to (0.8, 0.25, 0.1, 1): %s\n", colorSet ? "ok" : "refused");
  std::printf("set generic_glossiness to 0.75: %s\n\n", scalarSet ? "ok" : "refused");

  std::printf("%-32s %-12s %-5s %s\n", "property", "type", "unit", "value");
  // Declared after the instance and so destroyed before it, which the deleter needs because it
  // calls the instance.
  IteratorOwner iterator(generic->createPropertyIterator(0), IteratorReleaser{generic.get()});
  unsigned int count = 0;
  // Without an iterator the table stays empty and the count is 0. The continue below still reaches
  // next(), so a null entry cannot hold up the loop.
  for (; iterator && iterator->isValid(); iterator->next()) {
    const assets::IProperty* property = iterator->current();
    if (property == nullptr) continue;
    platform_string::UTF8String name;
    property->getName(name);
    Norva::UnitTypeEnum unit = Norva::kUnitNone;
    // The unit is read only when the call reports success; otherwise the column shows a dash.
    const char* unitName = Norva::VelmarUtil::GetPropertyUnit(generic.get(), name, unit) ? UnitName(unit) : "-";
    const std::string hidden = (property->getFlags() & assets::kFlagHidden) != 0 ? " (hidden)" : "";
    // The widths are minimums: a name longer than 32 characters pushes the other columns right and
    // is not cut. The string from ValueText lives until the call ends, so its pointer stays valid
    // while printf reads it.
    std::printf("%-32s %-12s %-5s %s%s\n", name.value(), TypeName(property->getType()), unitName,
                ValueText(*property).c_str(), hidden.c_str());
    ++count;
  }
  std::printf("\n%u properties\n", count);
  return colorSet && scalarSet ? 0 : 1;
}
