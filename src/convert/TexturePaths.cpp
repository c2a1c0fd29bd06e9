#include "convert/TexturePaths.h"

#include <string>

#include <boost/filesystem.hpp>
#include <boost/system/error_code.hpp>

#include "streams/NativePath.h"
#include "norvacore/Utilities.h"
#include "streams/FileReplacement.h"

namespace Norva {

namespace {

namespace fs = boost::filesystem;

#if defined(_WIN32)
const wchar_t kPreferredSeparator[] = L"\\";
#else
const wchar_t kPreferredSeparator[] = L"/";
#endif

// An overwriting copy of a file onto itself truncates the file before reading
// it: the image would be lost. Only a regular file counts, so that a source
// naming the folder itself still fails in the copy.
bool IsSameRegularFile(const fs::path& source, const fs::path& target) {
  boost::system::error_code error;
  if (!fs::is_regular_file(source, error) || error) return false;
  const bool same = fs::equivalent(source, target, error);
  return same && !error;
}

}  // namespace

void CopyTextureFile(const UTF16String& source, const UTF16String& folder, UTF16String& copyPath) {
  const fs::path sourcePath = ToNativePath(source);
  const fs::path target = ToNativePath(folder) / sourcePath.filename();
  copyPath = FromNativePath(target);
  if (IsSameRegularFile(sourcePath, target)) return;
  try {
    fs::copy_file(sourcePath, target, fs::copy_options::overwrite_existing);
  } catch (const fs::filesystem_error& error) {
    AssertOption::IsAssertEnabled();
    throw GeneralException(UTF8String(error.what()));
  }
}

UTF16String PrefixLibraryDirectory(const UTF16String& directory, const UTF16String& relativePath) {
  if (directory.IsEmpty()) return relativePath;
  const wchar_t last = directory.Value()[directory.Length() - 1];
  if (last == L'/' || last == L'\\') return directory + relativePath;
  return directory + UTF16String(kPreferredSeparator) + relativePath;
}

UTF16String WithNativeSeparators(const UTF16String& relativePath) {
#if defined(_WIN32)
  return relativePath;
#else
  std::wstring text(relativePath.Value(), relativePath.Length());
  for (wchar_t& c : text) {
    if (c == L'\\') c = L'/';
  }
  return UTF16String(text);
#endif
}

}  // namespace Norva
