// How the exported calls leave the reasons that LastError() reads.
//
// Each call listed in norva/LastError.h starts with a CallRecord, notes its
// faults there and ends; the record then holds the first fault (with the
// number of the others) or nothing. A call that goes on into another listed
// call keeps the inner call's reason by noting nothing of its own.
#pragma once

#include <string>

#include "norva/LastError.h"
#include "norvacore/Strings.h"

namespace Norva {

// Replaces the calling thread's record.
void RecordError(ErrorCode code, std::string message);

// The faults of one call. Clears the thread's record on construction, so a
// call that notes nothing ends as a success; each fault noted is written to
// the record at once, so the reasons of inner calls are kept only while the
// outer call notes none.
class CallRecord {
 public:
  CallRecord();
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;

  // Notes a fault; the first one stays the message, the later ones are
  // counted. Answers false, for `return record.Fail(...)`.
  bool Fail(ErrorCode code, const std::string& message);
  // Notes a fault found by an inner listed call, whose record is taken as
  // this call's own.
  bool FailWithInner();

  bool failed() const { return count_ > 0; }

 private:
  ErrorCode code_ = ErrorCode::kNone;
  std::string message_;
  unsigned int count_ = 0;
};

// A text for a message, in double quotes: an id, a URI or a path.
std::string Quoted(const std::string& text);
std::string Quoted(const UTF16String& text);

}  // namespace Norva
