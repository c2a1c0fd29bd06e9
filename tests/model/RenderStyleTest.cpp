/*
 * Checks that a render style answers a value as specified only once that value has been set, and
 * otherwise leaves the caller's variable alone. AllValueCases pairs each setter with its getter
 * and a value of its own; ExpectAnswers runs all those getters on one style and compares the
 * answers with a list of flags. Flags and cases are matched by index, so both follow the order of
 * the table. The tests differ in how the style came about: fresh, with one value set, copied,
 * assigned over or self-assigned. Id, label and the values a style does not hold have no case in
 * the table and are checked directly.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norva/MaterialRecords.h"

namespace {

using Norva::Color;
using Norva::IRenderStyle;
using Norva::IsValueSpecifiedEnum;
using Norva::RenderStyle;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::kValueNotSpecified;
using Norva::kValueSpecified;

// What one getter did when asked with a sentinel out argument.
struct Probe {
  IsValueSpecifiedEnum answer;
  bool holdsSetValue;  // the out argument equals what the case's setter stored
  bool untouched;      // the out argument still equals the sentinel
};

// The getter is called through the interface, so the style's own override has to answer, as it
// would for a caller that knows only IRenderStyle.
template <typename T>
Probe Ask(IsValueSpecifiedEnum (IRenderStyle::*getter)(T&) const, const IRenderStyle& style, const T& sentinel,
          const T& setValue) {
  // Starting from the sentinel separates three outcomes: the stored value arrived, nothing was
  // written, or something else was written, which leaves both flags false.
  T out = sentinel;
  const IsValueSpecifiedEnum answer = (style.*getter)(out);
  return Probe{answer, out == setValue, out == sentinel};
}

// The sentinels must differ from every value in AllValueCases; otherwise holdsSetValue and
// untouched could both be true and a getter that never writes would pass.
const Color kSentinelColor(0.9, 0.9, 0.9, 0.9);
const UTF8String kSentinelId("sentinel");
const double kSentinelNumber = -12345.0;

// One case per value the style holds: its setter with a value of its own and
// the getter that should answer it. Every value differs from every other, so
// that a setter wired to the wrong member or flag shows.
struct ValueCase {
  std::string name;
  // Setters exist on the concrete style, while probing needs only the interface.
  std::function<void(RenderStyle&)> set;
  std::function<Probe(const IRenderStyle&)> probe;
};

// Callers name T explicitly: a literal such as "diffuse-id" would otherwise be deduced as a
// character pointer and conflict with the UTF8String in the member pointers.
template <typename T>
ValueCase Case(const std::string& name, void (RenderStyle::*setter)(const T&),
               IsValueSpecifiedEnum (IRenderStyle::*getter)(T&) const, T value, T sentinel) {
  // Both lambdas capture by copy, because the parameters of Case are gone by the time a test runs
  // them.
  return ValueCase{name, [setter, value](RenderStyle& style) { (style.*setter)(value); },
                   [getter, value, sentinel](const IRenderStyle& style) { return Ask(getter, style, sentinel, value); }};
}

// The table is built anew on each call but in the same order, so an index taken from one call fits
// the next. A case added here is picked up by every test that sizes its flags from the table; its
// value must differ from the others and from the sentinel.
std::vector<ValueCase> AllValueCases() {
  using RS = RenderStyle;
  using IRS = IRenderStyle;
  // Overloaded names need their exact types spelled out.
  void (RS::*setTransparencyColor)(const Color&) = &RS::SetTransparency;
  void (RS::*setTransparencyNumber)(const double&) = &RS::SetTransparency;
  // The two transparency forms are separate cases with separate flags, so setting the color must
  // leave the number unspecified, and the reverse.
  IsValueSpecifiedEnum (IRS::*transparencyColor)(Color&) const = &IRS::Transparency;
  IsValueSpecifiedEnum (IRS::*transparencyNumber)(double&) const = &IRS::Transparency;
  return {
      Case<Color>("diffuse color", &RS::SetDiffuseColor, &IRS::DiffuseColor, Color(0.1, 0.2, 0.3, 0.4), kSentinelColor),
      Case<UTF8String>("diffuse texture", &RS::SetDiffuseTexture, &IRS::DiffuseTexture, "diffuse-id", kSentinelId),
      Case<double>("diffuse factor", &RS::SetDiffuseFactor, &IRS::DiffuseFactor, 0.11, kSentinelNumber),
      Case<Color>("ambient color", &RS::SetAmbientColor, &IRS::AmbientColor, Color(0.2, 0.3, 0.4, 0.5), kSentinelColor),
      Case<UTF8String>("ambient texture", &RS::SetAmbientTexture, &IRS::AmbientTexture, "ambient-id", kSentinelId),
      Case<double>("ambient factor", &RS::SetAmbientFactor, &IRS::AmbientFactor, 0.22, kSentinelNumber),
      Case<Color>("emission color", &RS::SetEmissionColor, &IRS::EmissionColor, Color(0.3, 0.4, 0.5, 0.6),
                  kSentinelColor),
      Case<UTF8String>("emission texture", &RS::SetEmissionTexture, &IRS::EmissionTexture, "emission-id",
                       kSentinelId),
      Case<double>("emission factor", &RS::SetEmissionFactor, &IRS::EmissionFactor, 0.33, kSentinelNumber),
      Case<Color>("specular color", &RS::SetSpecularColor, &IRS::SpecularColor, Color(0.4, 0.5, 0.6, 0.7),
                  kSentinelColor),
      Case<UTF8String>("specular texture", &RS::SetSpecularTexture, &IRS::SpecularTexture, "specular-id",
                       kSentinelId),
      Case<double>("specular factor", &RS::SetSpecularFactor, &IRS::SpecularFactor, 0.44, kSentinelNumber),
      Case<double>("shininess", &RS::SetShininess, &IRS::Shininess, 0.55, kSentinelNumber),
      Case<double>("reflection", &RS::SetReflection, &IRS::Reflection, 0.66, kSentinelNumber),
      Case<Color>("transparency color", setTransparencyColor, transparencyColor, Color(0.5, 0.6, 0.7, 0.8),
                  kSentinelColor),
      Case<double>("transparency number", setTransparencyNumber, transparencyNumber, 0.77, kSentinelNumber),
      Case<UTF8String>("bump map", &RS::SetBumpMap, &IRS::BumpMap, "bump-id", kSentinelId),
      Case<UTF8String>("cutout texture", &RS::SetCutoutTexture, &IRS::CutoutTexture, "cutout-id", kSentinelId),
  };
}

// Every case answers as if exactly the cases in `specified` had been set.
void ExpectAnswers(const IRenderStyle& style, const std::vector<bool>& specified, const std::string& context) {
  // There must be a flag for each case, since the lookup by index below is not bounds-checked.
  const std::vector<ValueCase> cases = AllValueCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Probe probe = cases[i].probe(style);
    if (specified[i]) {
      EXPECT_EQ(kValueSpecified, probe.answer) << context << ": " << cases[i].name;
      EXPECT_TRUE(probe.holdsSetValue) << context << ": " << cases[i].name;
    } else {
      EXPECT_EQ(kValueNotSpecified, probe.answer) << context << ": " << cases[i].name;
      // The answer alone is not enough: a caller may preload a default and rely on it surviving an
      // unspecified value.
      EXPECT_TRUE(probe.untouched) << context << ": " << cases[i].name;
    }
  }
}

TEST(RenderStyleTest, FreshStyleAnswersNothingAndWritesNothing) {
  const RenderStyle style;
  ExpectAnswers(style, std::vector<bool>(AllValueCases().size(), false), "fresh");
  EXPECT_TRUE(style.Id().IsEmpty());
  EXPECT_TRUE(style.Label().IsEmpty());
}

TEST(RenderStyleTest, EachSetterMarksItsOwnValueOnly) {
  const std::vector<ValueCase> cases = AllValueCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A new style for each case keeps earlier marks from adding up. With i = 0 only the diffuse
    // color may answer, and the other 17 getters must stay silent; a flag shared by two values
    // would show as one answer too many.
    RenderStyle style;
    cases[i].set(style);
    std::vector<bool> specified(cases.size(), false);
    specified[i] = true;
    ExpectAnswers(style, specified, "only " + cases[i].name + " set");
  }
}

TEST(RenderStyleTest, SettingAgainReplacesTheValue) {
  RenderStyle style;
  style.SetBumpMap("first");
  style.SetBumpMap("second");
  UTF8String id;
  EXPECT_EQ(kValueSpecified, style.BumpMap(id));
  EXPECT_EQ(UTF8String("second"), id);
}

TEST(RenderStyleTest, IdAndLabelCarryNoMarker) {
  RenderStyle style;
  style.SetId("style-7");
  style.SetLabel(UTF16String(L"Oak \u00e9"));
  EXPECT_EQ(UTF8String("style-7"), style.Id());
  EXPECT_EQ(UTF16String(L"Oak \u00e9"), style.Label());
  // Setting the id and label must not raise the flag of any value in the table.
  ExpectAnswers(style, std::vector<bool>(AllValueCases().size(), false), "id and label set");
}

// A style with every other value set, and the flags that go with it.
struct HalfSetStyle {
  RenderStyle style;
  std::vector<bool> specified;
  HalfSetStyle() {
    const std::vector<ValueCase> cases = AllValueCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // Even indexes are set: diffuse color (0) and diffuse factor (2) are, diffuse texture (1) is
      // not. Neighbours therefore differ, and a copy that mixes up adjacent flags is noticed.
      specified.push_back(i % 2 == 0);
      if (specified.back()) cases[i].set(style);
    }
    style.SetId("half");
    style.SetLabel(UTF16String(L"Half"));
  }
};

TEST(RenderStyleTest, CopiesAnswerExactlyAsTheSource) {
  const HalfSetStyle source;

  const RenderStyle constructed(source.style);
  ExpectAnswers(constructed, source.specified, "copy-constructed");
  EXPECT_EQ(UTF8String("half"), constructed.Id());
  EXPECT_EQ(UTF16String(L"Half"), constructed.Label());

  // Assigned over a style that had the other half set: those values must
  // become unspecified again.
  RenderStyle assigned;
  const std::vector<ValueCase> cases = AllValueCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Fills exactly the odd indexes, such as the diffuse texture. An assignment that only copied
    // over the source's specified values would leave these marked, and the check below would fail.
    if (!source.specified[i]) cases[i].set(assigned);
  }
  assigned.SetId("other");
  assigned = source.style;
  ExpectAnswers(assigned, source.specified, "assigned");
  EXPECT_EQ(UTF8String("half"), assigned.Id());
  EXPECT_EQ(UTF16String(L"Half"), assigned.Label());

  // The source is unchanged by being copied from.
  ExpectAnswers(source.style, source.specified, "source after copies");
}

TEST(RenderStyleTest, SelfAssignmentKeepsEverything) {
  HalfSetStyle half;
  // Going through a reference makes source and target the same object without writing the same
  // name on both sides. An assignment that cleared its target before copying would lose everything
  // here.
  RenderStyle& alias = half.style;
  half.style = alias;
  ExpectAnswers(half.style, half.specified, "self-assigned");
  EXPECT_EQ(UTF8String("half"), half.style.Id());
}

class RecordingVisitor : public Norva::ObjectVisitor {
 public:
  void Visit(IRenderStyle* style) override { visitedStyle = style; }
  void Visit(Norva::IMaterialTexture*) override { visitedTexture = true; }
  // Stays null unless the style overload runs, so a visit that never happens fails the address
  // check too.
  IRenderStyle* visitedStyle = nullptr;
  bool visitedTexture = false;
};

// The values the style does not hold keep the framework's own answers.
TEST(RenderStyleTest, KeepsFrameworkAnswersForWhatItDoesNotHold) {
  HalfSetStyle half;
  IRenderStyle& style = half.style;

  // Phong serves as the sentinel here: a getter that wrote another model would change it.
  IRenderStyle::ShadingModelType shading = IRenderStyle::kShadingPhong;
  EXPECT_EQ(kValueNotSpecified, style.ShaderType(shading));
  EXPECT_EQ(IRenderStyle::kShadingPhong, shading);
  // One variable passes through four getters and is compared once at the end, so a failure there
  // does not tell which of them wrote to it.
  double number = kSentinelNumber;
  EXPECT_EQ(kValueNotSpecified, style.Eccentricity(number));
  EXPECT_EQ(kValueNotSpecified, style.Rolloff(number));
  EXPECT_EQ(kValueNotSpecified, style.PointStyleMarkerSize(number));
  EXPECT_EQ(kValueNotSpecified, style.CurveStyleWidth(number));
  EXPECT_EQ(kSentinelNumber, number);
  IRenderStyle::PointStyleMarkerTypeEnum marker = IRenderStyle::kMarkerCross;
  EXPECT_EQ(kValueNotSpecified, style.PointStyleMarker(marker));
  EXPECT_EQ(IRenderStyle::kMarkerCross, marker);
  UTF8String text("unchanged");
  EXPECT_EQ(kValueNotSpecified, style.VersionPersistentId(text));
  EXPECT_EQ(kValueNotSpecified, style.ChangeKey(Norva::kSnapshotCurrent, text));
  EXPECT_EQ(UTF8String("unchanged"), text);
  EXPECT_FALSE(style.IsThreadSafe());

  RecordingVisitor visitor;
  // The style must hand its own address to the overload for styles, and the one for textures must
  // not run.
  style.AcceptVisitor(&visitor);
  EXPECT_EQ(&style, visitor.visitedStyle);
  EXPECT_FALSE(visitor.visitedTexture);
}

}  // namespace
