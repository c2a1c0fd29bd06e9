#include "norva/LastError.h"

#include <map>
#include <string>
#include <mutex>
#include <thread>
#include <utility>

#include "errors/ErrorRecord.h"

namespace Norva {

namespace {

// The records live in one map under a lock, not in thread_local strings:
// MinGW runs the destructors of a DLL's thread_local objects after freeing
// their storage. Only a flag without a destructor is per thread.
struct Records {
  std::mutex mutex;
  std::map<std::thread::id, ErrorInfo> byThread;
};

Records& TheRecords() {
  // Never destroyed: a thread may still end a call while the library unloads.
  static Records* const records = new Records;
  return *records;
}

// Whether this thread has a record in the map. False in a new thread, so a
// record left by an ended thread whose id it was given again is never read;
// that record is overwritten by its first fault.
thread_local bool hasRecord = false;

}  // namespace

void RecordError(ErrorCode code, std::string message) {
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  ErrorInfo& record = records.byThread[std::this_thread::get_id()];
  record.code = code;
  record.message = std::move(message);
  hasRecord = true;
}

void ClearLastError() {
  // The common case, a success after a success, takes no lock.
  if (!hasRecord) return;
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  records.byThread.erase(std::this_thread::get_id());
  hasRecord = false;
}

ErrorInfo LastError() {
  if (!hasRecord) return ErrorInfo();
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  auto found = records.byThread.find(std::this_thread::get_id());
  return found == records.byThread.end() ? ErrorInfo() : found->second;
}

const char* ErrorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::kNone: return "none";
    case ErrorCode::kInvalidArgument: return "invalid_argument";
    case ErrorCode::kNotFound: return "not_found";
    case ErrorCode::kLibraryNotOpen: return "library_not_open";
    case ErrorCode::kIO: return "io";
    case ErrorCode::kFormat: return "format";
    case ErrorCode::kLimitExceeded: return "limit_exceeded";
    case ErrorCode::kUnsupported: return "unsupported";
  }
  return "unknown";
}

CallRecord::CallRecord() { ClearLastError(); }

bool CallRecord::Fail(ErrorCode code, const std::string& message) {
  if (++count_ == 1) {
    code_ = code;
    message_ = message;
    RecordError(code_, message_);
  } else {
    RecordError(code_, message_ + " (and " + std::to_string(count_ - 1) + (count_ == 2 ? " more fault)" : " more faults)"));
  }
  return false;
}

bool CallRecord::FailWithInner() {
  if (count_ == 0) {
    ErrorInfo inner = LastError();
    // An inner call that failed without a reason still fails this one.
    if (inner.code == ErrorCode::kNone) inner.code = ErrorCode::kUnsupported;
    return Fail(inner.code, inner.message);
  }
  return Fail(code_, message_);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Quoted(const UTF16String& text) { return Quoted(std::string(UTF8String(text).Value())); }

}  // namespace Norva
