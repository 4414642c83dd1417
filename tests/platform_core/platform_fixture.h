// A fresh platform per test, with its tables at hand.
#pragma once
#include <gtest/gtest.h>

#include "platform/host/platform.h"

class PlatformTest : public ::testing::Test {
 protected:
  explicit PlatformTest(const host::PlatformOptions& options = {}) : platform(options) {}

  host::Platform platform;
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  EFI_RUNTIME_SERVICES* rt = platform.RuntimeServices();
};

constexpr UINT64 kSecond = 10'000'000;  // 100 ns units

constexpr EFI_GUID MakeTestGuid(UINT32 n) { return {0x7e570000u + n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}; }
