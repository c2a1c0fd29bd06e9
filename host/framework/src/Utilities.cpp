/*
 * Provides stateless helpers for paths, files, units and copying, plus the exception types and a
 * process-wide assertion counter. Path tests look at the text alone; only the file check asks the
 * system, after converting the path to UTF-8.
 */
#include "norvacore/Utilities.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Utf.h"

namespace Norva {

namespace {
bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }
bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
// Atomic, so calls from several threads are counted without loss.
std::atomic<unsigned long> assertCalls{0};
}  // namespace

bool StringUtil::IsAbsolutePath(const UTF16String& path) {
  const wchar_t* text = path.Value();
  const std::size_t length = path.Length();
  if (length >= 1 && IsSeparator(text[0])) return true;
  // The length test comes first and guards the three reads. "C:/x" passes, while "C:x" and "C:" do
  // not.
  return length >= 3 && IsDriveLetter(text[0]) && text[1] == L':' && IsSeparator(text[2]);
}

UTF16String StringUtil::ExtractFileName(const UTF16String& path) {
  const std::wstring text(path.Value(), path.Length());
  const std::size_t last = text.find_last_of(L"/\\");
  if (last == std::wstring::npos) return path;
  // "a/b.png" gives "b.png"; a path ending in a separator, such as "a/", gives empty text.
  return UTF16String(text.substr(last + 1));
}

bool IOUtil::IsFileExisted(const UTF16String& path) {
  if (path.IsEmpty()) return false;
  const std::string native = hostutf::WideToUtf8(std::wstring(path.Value(), path.Length()));
  struct stat info;
  // stat follows symbolic links, so a link to a regular file counts; a directory or a failed
  // lookup answers false.
  return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

double UnitUtil::ScaleFactorToCM(UnitTypeEnum unit) {
  switch (unit) {
    case kUnitMeter: return 100.0;
    case kUnitKilometer: return 100000.0;
    case kUnitCentimeter: return 1.0;
    case kUnitMillimeter: return 0.1;
    case kUnitInch: return 2.54;
    // The larger imperial units build on the inch: 12 x 2.54 = 30.48 for a foot, and 5280 x 30.48
    // = 160934.4 for a mile.
    case kUnitFoot: return 30.48;
    case kUnitYard: return 91.44;
    case kUnitMile: return 160934.4;
    default: return 1.0;
  }
}

const double MathUtil::kPI = 3.14159265358979323846;

void SafeString::memcpy_sf(void* destination, unsigned int room, const void* source, unsigned int count) {
  // With room 4 and count 10, 4 bytes are copied and the rest is dropped without notice.
  const unsigned int n = count < room ? count : room;
  if (n == 0 || destination == nullptr || source == nullptr) return;
  // memmove allows the two ranges to overlap, which memcpy does not.
  std::memmove(destination, source, n);
}

Exception::Exception(const UTF8String& message) : message_(message) {}
Exception::~Exception() = default;
// The pointer refers to the stored message, so it must not outlive the exception.
const char* Exception::what() const noexcept { return message_.Value(); }

GeneralException::GeneralException(const UTF8String& message) : Exception(message) {}
GeneralException::~GeneralException() = default;

bool AssertOption::IsAssertEnabled() {
  ++assertCalls;
  return false;
}
unsigned long AssertOption::CallCount() { return assertCalls.load(); }
void AssertOption::ResetCallCount() { assertCalls = 0; }

}  // namespace Norva
