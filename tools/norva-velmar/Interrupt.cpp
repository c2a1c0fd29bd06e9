#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace velmar {

namespace {

// A few entries of fixed size: the handler may neither allocate nor lock.
constexpr int kSlots = 8;
constexpr std::size_t kPathRoom = 4096;

enum State : int { kFree, kFilling, kActive };

struct Slot {
  std::atomic<int> state{kFree};
  int parent = -1;      // -1 for a file
  int descriptor = -1;
  char path[kPathRoom] = {};  // the folder's name in parent, or the file's path
};

Slot slots[kSlots];

int Claim(const std::string& text) {
  if (text.size() >= kPathRoom) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
      return i;
    }
  }
  return -1;
}

#if !defined(_WIN32)
// Removes every entry of the open folder; with Linux's raw directory reads,
// which take no lock. Elsewhere only an empty folder can go.
void Empty(int folder) {
#if defined(__linux__)
  alignas(8) char buffer[4096];
  for (;;) {
    ::lseek(folder, 0, SEEK_SET);
    const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) return;
    bool removed = false;
    for (long at = 0; at < got;) {
      // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && ::unlinkat(folder, name, 0) == 0) {
        removed = true;
      }
      if (length == 0) return;
      at += length;
    }
    if (!removed) return;
  }
#else
  (void)folder;
#endif
}

extern "C" void OnInterrupt(int signal) {
  for (Slot& slot : slots) {
    if (slot.state.load() != kActive) continue;
    if (slot.parent < 0) {
      ::unlink(slot.path);
      continue;
    }
    Empty(slot.descriptor);
    ::unlinkat(slot.parent, slot.path, AT_REMOVEDIR);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

}  // namespace

void RemoveOnInterrupt() {
#if !defined(_WIN32)
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(signal, &action, nullptr);
  }
#endif
}

InterruptCleanup InterruptCleanup::Folder(int parent, const std::string& name, int folder) {
  const int slot = Claim(name);
  if (slot >= 0) {
    slots[slot].parent = parent;
    slots[slot].descriptor = folder;
    slots[slot].state.store(kActive);
  }
  return InterruptCleanup(slot);
}

InterruptCleanup InterruptCleanup::File(const std::string& path) {
  const int slot = Claim(path);
  if (slot >= 0) {
    slots[slot].parent = -1;
    slots[slot].descriptor = -1;
    slots[slot].state.store(kActive);
  }
  return InterruptCleanup(slot);
}

InterruptCleanup::~InterruptCleanup() {
  if (slot_ >= 0) slots[slot_].state.store(kFree);
}

}  // namespace velmar
