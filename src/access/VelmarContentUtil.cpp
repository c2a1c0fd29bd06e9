#include "norva/VelmarUtil.h"

#include "assetapi/PlatformText.h"

namespace Norva {

void VelmarContentUtil::SetVelmarContentPath(const UTF8String& path) {
  // Passed on as it stands, the empty path included; the length keeps text
  // after an embedded NUL.
  corvane::platform::assets::SetSystemLibraryDirectory(ToPlatformText(path));
}

}  // namespace Norva
