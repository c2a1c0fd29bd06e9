// Conversions between the framework's UTF-8 strings and the asset API's. Both
// directions keep the whole length, so text after an embedded NUL is neither
// cut off nor lost. Stateless; any thread.
#pragma once

#include "corvane/platform/core/String.h"
#include "norvacore/Strings.h"

namespace Norva {

// The one spelling of the asset API's string types inside the library.
namespace platform_string = corvane::platform::core::string;
using PlatformUTF8String = platform_string::UTF8String;
using PlatformWideString = platform_string::WideString;

inline UTF8String FromPlatformText(const PlatformUTF8String& text) {
  return UTF8String(text.string());
}

inline PlatformUTF8String ToPlatformText(const UTF8String& text) {
  return PlatformUTF8String(text.Value(), text.Length());
}

}  // namespace Norva
