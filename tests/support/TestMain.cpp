// Test main shared by every test executable: runs the tests and fails the run
// when a test leaves a different number of live host objects than it found.
// Built with NORVA_TEST_COLD_START it leaves the system library closed and
// counts nothing: the tests of the library's first use check the balance
// themselves, knowing what the library keeps once used.

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"

#if !defined(NORVA_TEST_HOST_ONLY) && !defined(NORVA_TEST_COLD_START)
#include "norva/VelmarUtil.h"
#endif

namespace {

class LiveObjectListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = corvane::platform::assets::testing::LiveObjectCount();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    long after = corvane::platform::assets::testing::LiveObjectCount();
    if (after != before_) {
      std::string name = std::string(info.test_suite_name()) + "." + info.name();
      std::fprintf(stderr, "[  LEAK    ] %s: %ld live host objects before, %ld after\n", name.c_str(), before_,
                   after);
      leaks_.push_back(name);
    }
  }
  bool Clean() const { return leaks_.empty(); }

 private:
  long before_ = 0;
  std::vector<std::string> leaks_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
#ifdef NORVA_TEST_COLD_START
  return RUN_ALL_TESTS();
#else
#ifndef NORVA_TEST_HOST_ONLY
  // The system library stays open for the whole process once used; open it
  // before the first test so that no test is charged with it.
  Norva::VelmarUtil::LoadSystemAssetLibrary();
#endif
  auto* listener = new LiveObjectListener;  // owned by the listener list
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  int result = RUN_ALL_TESTS();
  if (!listener->Clean()) {
    std::fprintf(stderr, "Some tests leaked or over-released host objects.\n");
    return result == 0 ? 1 : result;
  }
  return result;
#endif
}
