// A host platform with HII, the unicode collation protocol and the test strings, shared by
// every test of the HiiTest suite: the firmware library keeps the HII protocols it located
// for as long as the boot services table stays at the same address, which a platform built
// later may reuse, so the suite keeps one platform.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hii/mConditionsStrings.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "platform/host/collation/unicode_collation.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/platform.h"

namespace expr_test {

constexpr EFI_GUID kTestPackageListGuid = {0x5d1f0c3a, 0x7a41, 0x4e0b, {0x9c, 0x22, 0x61, 0x0e, 0x3b, 0x4f, 0x55, 0x18}};

class HiiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform_ = new host::Platform;
    VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
    host::InstallHiiServices(*platform_);
    host::InstallUnicodeCollation(*platform_);
    // The compiled string package, framed with its length as HiiAddPackages takes it.
    const UINT32 length = static_cast<UINT32>(mConditionsStringsSize + 4);
    std::vector<UINT8> framed(4);
    std::memcpy(framed.data(), &length, 4);
    framed.insert(framed.end(), mConditionsStrings, mConditionsStrings + mConditionsStringsSize);
    hii_ = HiiAddPackages(&kTestPackageListGuid, nullptr, framed.data(), nullptr);
  }
  static void TearDownTestSuite() {
    delete platform_;
    platform_ = nullptr;
  }
  void SetUp() override {
    VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
    ASSERT_NE(hii_, nullptr);
  }

  static inline host::Platform* platform_ = nullptr;
  static inline EFI_HII_HANDLE hii_ = nullptr;
};

}  // namespace expr_test
