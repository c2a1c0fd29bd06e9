// Small framework utilities: paths, files, units, constants, bounded copies,
// the exception type and the assertion switch.
#pragma once

#include <exception>

#include "norvacore/Enums.h"
#include "norvacore/Export.h"
#include "norvacore/Strings.h"

namespace Norva {

class NORVA_CORE_API StringUtil {
 public:
  // True for paths rooted at "/" or "\" (network shares included) and for
  // drive-letter paths such as "C:\x" or "C:/x".
  static bool IsAbsolutePath(const UTF16String& path);
  // The part after the last "/" or "\"; the whole path when it has neither.
  static UTF16String ExtractFileName(const UTF16String& path);
};

class NORVA_CORE_API IOUtil {
 public:
  // True when a regular file exists at the path.
  static bool IsFileExisted(const UTF16String& path);
};

class NORVA_CORE_API UnitUtil {
 public:
  // Centimetres in one of the unit; 1 for units without a length.
  static double ScaleFactorToCM(UnitTypeEnum unit);
};

class NORVA_CORE_API MathUtil {
 public:
  static const double kPI;
};

class NORVA_CORE_API SafeString {
 public:
  // Copies min(room, count) bytes from source to destination.
  static void memcpy_sf(void* destination, unsigned int room, const void* source, unsigned int count);
};

class NORVA_CORE_API Exception : public std::exception {
 public:
  explicit Exception(const UTF8String& message);
  ~Exception() override;
  const char* what() const noexcept override;
  const UTF8String& Message() const { return message_; }

 private:
  UTF8String message_;
};

class NORVA_CORE_API GeneralException : public Exception {
 public:
  explicit GeneralException(const UTF8String& message);
  ~GeneralException() override;
};

class NORVA_CORE_API AssertOption {
 public:
  // Called wherever an internal expectation fails; the answer changes
  // nothing. Every call is counted so that tests can see it.
  static bool IsAssertEnabled();
  static unsigned long CallCount();
  static void ResetCallCount();
};

}  // namespace Norva
