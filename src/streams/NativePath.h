// Framework text to Boost.Filesystem paths and back. Narrow paths are UTF-8
// bytes on the platforms other than Windows; going through the framework's
// own conversion keeps the result independent of the process locale.
// Stateless; any thread.
#pragma once

#include <boost/filesystem/path.hpp>

#include "norvacore/Strings.h"

namespace Norva {

boost::filesystem::path ToNativePath(const UTF16String& text);
UTF16String FromNativePath(const boost::filesystem::path& path);

}  // namespace Norva
