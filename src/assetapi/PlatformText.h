// Conversions between the framework's UTF-8 strings and the asset API's. Both
// directions keep the whole length, so text after an embedded NUL is neither
// cut off nor lost. Stateless; any thread.
#pragma once

#include "corvane/platform/core/String.h"
#include "norvacore/Strings.h"

namespace Norva {

inline UTF8String FromPlatformText(const corvane::platform::core::string::UTF8String& text) {
  return UTF8String(text.string());
}

inline corvane::platform::core::string::UTF8String ToPlatformText(const UTF8String& text) {
  return corvane::platform::core::string::UTF8String(text.Value(), text.Length());
}

}  // namespace Norva
