// Collects the outcome of a scenario's checks: each is logged, any failure fails the run.
#pragma once
#include "tests/firmware/app/debug_console.h"

class CheckList {
 public:
  // Logs the check and returns Passed, so that dependent checks can be skipped.
  bool operator()(bool Passed, const CHAR8* What) {
    if (!HarnessCheck(Passed, What)) mAllPassed = false;
    return Passed;
  }
  bool AllPassed() const { return mAllPassed; }

 private:
  bool mAllPassed = true;
};
