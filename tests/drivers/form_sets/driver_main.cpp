// A driver for the setup browser's tests: it publishes form sets of every class (193, 194,
// 200, 201, 202 and one without a class), answers their configuration requests and
// callbacks through an EFI_HII_CONFIG_ACCESS_PROTOCOL, records every call, and shows the
// record through FORM_SET_TEST_PROTOCOL.
#include "call_log.h"
#include "config_access.h"
#include "driver_stores.h"
#include "form_set_publish.h"
#include "form_set_test_protocol.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "uefi/protocol/device_path.h"

namespace {

constexpr EFI_GUID kDriverDeviceGuid = {0xDDA56D52, 0xC2C8, 0x4B4E, {0xB6, 0x12, 0x12, 0xC7, 0xD5, 0xDC, 0xBD, 0x89}};

#pragma pack(push, 1)
struct DRIVER_DEVICE_PATH {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

// The configuration headers' PATH: what the routing protocol finds the driver by.
constinit DRIVER_DEVICE_PATH mDevicePath = {
    {{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}}, kDriverDeviceGuid},
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof(EFI_DEVICE_PATH_PROTOCOL), 0}}};

UINT8* EFIAPI GetStore(const CHAR16* Name, UINTN* Size) {
  const DRIVER_STORE* store = FindDriverStore(Name);
  if (store == nullptr) return nullptr;
  if (Size != nullptr) *Size = store->Size;
  return static_cast<UINT8*>(store->Buffer);
}

constinit FORM_SET_TEST_PROTOCOL mTestProtocol = {GetCallCount, GetCall, ClearCalls, GetHiiHandle, GetStore};

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  ResetDriverStores();
  ClearCalls();
  EFI_HANDLE driverHandle = nullptr;
  const EFI_STATUS status = gBS->InstallMultipleProtocolInterfaces(
      &driverHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &mDevicePath, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID,
      &mFormSetConfigAccess, &FORM_SET_TEST_PROTOCOL_GUID, &mTestProtocol, nullptr);
  if (EFI_ERROR(status)) return status;
  SetConfigAccessHandle(driverHandle);
  return PublishFormSets(driverHandle);
}
