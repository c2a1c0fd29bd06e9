#include "jsonexport/JsonTree.h"

#include <string>

#include <gtest/gtest.h>

namespace Norva {
namespace {

// The escapes that the material documents above do not reach: the remaining
// named control characters, a control byte whose hexadecimal form has a
// letter (written in lowercase), and DEL, which is not a control byte of
// JSON and stays as it is. Empty containers inside containers keep the
// layout of their level.
TEST(JsonTreeTest, PrintsEscapesAndNestedEmptyContainers) {
  JsonPtr root = NewJsonObject();
  AddJsonMember(root.get(), "text", NewJsonString("\b\f\r\x1f\x7f/\xE2\x82\xAC"));
  cJSON* outer = AddJsonMember(root.get(), "outer", NewJsonObject());
  AddJsonMember(outer, "inner", NewJsonObject());
  AddJsonMember(outer, "none", NewJsonArray());
  cJSON* list = AddJsonMember(root.get(), "list", NewJsonArray());
  AddJsonElement(list, NewJsonNumber(-0.5));
  AddJsonElement(list, NewJsonObject());
  AddJsonElement(list, NewJsonBool(false));

  EXPECT_EQ(PrintJsonDocument(root.get()),
            "{\n"
            "\t\"text\":\t\"\\b\\f\\r\\u001f\x7f/\xE2\x82\xAC\",\n"
            "\t\"outer\":\t{\n"
            "\t\t\"inner\":\t{\n"
            "\t\t},\n"
            "\t\t\"none\":\t[]\n"
            "\t},\n"
            "\t\"list\":\t[-0.5, {\n"
            "\t\t}, false]\n"
            "}");
}

}  // namespace
}  // namespace Norva
