#include "jsonexport/JsonTextWriter.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "norvacore/Utilities.h"

namespace Norva {
namespace {

// The escapes that the material documents do not reach: the remaining named
// control characters, a control byte whose hexadecimal form has a letter
// (written in lowercase), NUL, which must not end the text, and DEL, which is
// not a control byte of JSON and stays as it is. Empty containers inside
// containers keep the layout of their level.
TEST(JsonTextWriterTest, WritesEscapesAndNestedEmptyContainers) {
  const char value[] = "\b\f\r\x1f\x7f/\xE2\x82\xAC nul \0 kept";
  const char name[] = "na\"me\0";
  std::string text;
  JsonTextWriter writer(text);
  writer.BeginObject();
  writer.Key("text");
  writer.String(std::string_view(value, sizeof value - 1));
  writer.Key("outer");
  writer.BeginObject();
  writer.Key("inner");
  writer.BeginObject();
  writer.EndObject();
  writer.Key("none");
  writer.BeginArray();
  writer.EndArray();
  writer.EndObject();
  writer.Key("list");
  writer.BeginArray();
  writer.Number(-0.5);
  writer.BeginObject();
  writer.EndObject();
  writer.Bool(false);
  writer.EndArray();
  writer.Key(std::string_view(name, sizeof name - 1));
  writer.Raw("{\n\t}");
  writer.EndObject();

  EXPECT_EQ(text,
            "{\n"
            "\t\"text\":\t\"\\b\\f\\r\\u001f\x7f/\xE2\x82\xAC nul \\u0000 kept\",\n"
            "\t\"outer\":\t{\n"
            "\t\t\"inner\":\t{\n"
            "\t\t},\n"
            "\t\t\"none\":\t[]\n"
            "\t},\n"
            "\t\"list\":\t[-0.5, {\n"
            "\t\t}, false],\n"
            "\t\"na\\\"me\\u0000\":\t{\n"
            "\t}\n"
            "}");
}

// A value written apart at a given level reads as if written in place.
TEST(JsonTextWriterTest, AValueWrittenApartFitsItsLevel) {
  std::string apart;
  JsonTextWriter inner(apart, 1);
  inner.BeginObject();
  inner.Key("a");
  inner.BeginArray();
  inner.Number(1);
  inner.Number(2);
  inner.EndArray();
  inner.EndObject();

  std::string whole;
  JsonTextWriter outer(whole);
  outer.BeginObject();
  outer.Key("x");
  outer.Raw(apart);
  outer.EndObject();

  std::string direct;
  JsonTextWriter same(direct);
  same.BeginObject();
  same.Key("x");
  same.BeginObject();
  same.Key("a");
  same.BeginArray();
  same.Number(1);
  same.Number(2);
  same.EndArray();
  same.EndObject();
  same.EndObject();

  EXPECT_EQ(whole, direct);
  EXPECT_EQ(whole, "{\n\t\"x\":\t{\n\t\t\"a\":\t[1, 2]\n\t}\n}");
}

// A call out of order is this library's own fault: it reaches the
// framework's assertion point, throws nothing and is dropped, leaving the
// text as the sound calls wrote it and the writer usable within bounds.
TEST(JsonTextWriterTest, ReportsCallsOutOfOrderAtTheAssertionPointAndDropsThem) {
  const struct {
    const char* label;
    void (*misuse)(JsonTextWriter&);
    unsigned long assertions;
    std::string text;
  } cases[] = {
      {"a member without a key", [](JsonTextWriter& w) { w.BeginObject(); w.Number(1); w.EndObject(); }, 1, "{\n}"},
      {"a key in an array", [](JsonTextWriter& w) { w.BeginArray(); w.Key("k"); w.Bool(true); w.EndArray(); }, 1,
       "[true]"},
      {"two keys in a row",
       [](JsonTextWriter& w) { w.BeginObject(); w.Key("k"); w.Key("l"); w.Number(2); w.EndObject(); }, 1,
       "{\n\t\"k\":\t2\n}"},
      {"closing an array as an object", [](JsonTextWriter& w) { w.BeginArray(); w.EndObject(); w.EndArray(); }, 1,
       "[]"},
      {"closing an object as an array", [](JsonTextWriter& w) { w.BeginObject(); w.EndArray(); w.EndObject(); }, 1,
       "{\n}"},
      {"closing after a key",
       [](JsonTextWriter& w) { w.BeginObject(); w.Key("k"); w.EndObject(); w.String("v"); w.EndObject(); }, 1,
       "{\n\t\"k\":\t\"v\"\n}"},
      {"closing nothing", [](JsonTextWriter& w) { w.EndArray(); w.EndObject(); }, 2, ""},
      {"an object value without a key",
       [](JsonTextWriter& w) { w.BeginObject(); w.BeginArray(); w.String("x"); w.Raw("1"); w.EndObject(); }, 3,
       "{\n}"},
      {"nesting too deep",
       [](JsonTextWriter& w) {
         for (int i = 0; i < 40; ++i) w.BeginArray();
         for (int i = 0; i < 40; ++i) w.EndArray();
       },
       16, std::string(32, '[') + std::string(32, ']')},
  };
  for (const auto& c : cases) {
    std::string text;
    JsonTextWriter writer(text);
    const unsigned long before = AssertOption::CallCount();
    EXPECT_NO_THROW(c.misuse(writer)) << c.label;
    EXPECT_EQ(c.assertions, AssertOption::CallCount() - before) << c.label;
    EXPECT_EQ(c.text, text) << c.label;
  }
}

}  // namespace
}  // namespace Norva
