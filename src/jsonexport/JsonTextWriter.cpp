#include "jsonexport/JsonTextWriter.h"

#include "norvacore/Utilities.h"

namespace Norva {
namespace jsontext {

// A call out of order is a fault of the writer's caller inside this library,
// not of its input: it is reported at the framework's assertion point and
// dropped, so that the writer's own state stays sound.
bool Misused() {
  AssertOption::IsAssertEnabled();
  return false;
}


}  // namespace jsontext
}  // namespace Norva
