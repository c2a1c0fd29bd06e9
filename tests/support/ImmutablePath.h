// A file or folder that nobody, root included, may change while the object
// lives: the file system's immutable flag (Linux). Tests run as root in CI,
// where permission bits stop nothing. Unavailable without the capability or
// on file systems without the flag: made() answers false then.
#pragma once

#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace testsupport {

class ImmutablePath {
 public:
  explicit ImmutablePath(const std::string& path) : path_(path) { made_ = SetImmutable(true); }
  ~ImmutablePath() {
    if (made_) SetImmutable(false);
  }
  ImmutablePath(const ImmutablePath&) = delete;
  ImmutablePath& operator=(const ImmutablePath&) = delete;
  bool made() const { return made_; }

 private:
  bool SetImmutable(bool on) {
#if defined(__linux__)
    const int descriptor = ::open(path_.c_str(), O_RDONLY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
#else
    (void)on;
    return false;
#endif
  }
  std::string path_;
  bool made_ = false;
};

}  // namespace testsupport
