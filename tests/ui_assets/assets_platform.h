// A host platform with the firmware library bound to it, for running the assets driver's code.
#pragma once
#include <gtest/gtest.h>

#include "lib/globals.h"
#include "platform/host/platform.h"

class AssetsPlatformTest : public ::testing::Test {
 protected:
  AssetsPlatformTest() { VelkLibInit(platform_.FirmwareImageHandle(), platform_.SystemTable()); }

  template <typename T> T* Locate(const EFI_GUID& protocol) {
    VOID* interface = nullptr;
    return EFI_ERROR(gBS->LocateProtocol(&protocol, nullptr, &interface)) ? nullptr : static_cast<T*>(interface);
  }

  host::Platform platform_;
};
