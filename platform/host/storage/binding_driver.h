// A platform driver that follows the UEFI driver model: an EFI_DRIVER_BINDING_PROTOCOL on
// its own handle, whose Supported/Start/Stop reach the C++ object.
#pragma once
#include "uefi/protocol/driver_binding.h"
#include "uefi/uefi.h"

namespace host {

class BindingDriver {
 public:
  BindingDriver(EFI_BOOT_SERVICES* bootServices, UINT32 version);
  virtual ~BindingDriver() = default;
  BindingDriver(const BindingDriver&) = delete;
  BindingDriver& operator=(const BindingDriver&) = delete;

  // Installs the binding on a new handle, which is also the agent of the driver's opens.
  EFI_STATUS Install();
  EFI_HANDLE Handle() const { return slot_.protocol.DriverBindingHandle; }

 protected:
  virtual EFI_STATUS Supported(EFI_HANDLE controller) = 0;
  virtual EFI_STATUS Start(EFI_HANDLE controller) = 0;
  virtual EFI_STATUS Stop(EFI_HANDLE controller, UINTN childCount, EFI_HANDLE* children) = 0;

  EFI_BOOT_SERVICES* bs_;

 private:
  struct Slot {
    EFI_DRIVER_BINDING_PROTOCOL protocol;
    BindingDriver* owner;
  };
  static BindingDriver& From(EFI_DRIVER_BINDING_PROTOCOL* self) { return *reinterpret_cast<Slot*>(self)->owner; }
  static EFI_STATUS EFIAPI SupportedThunk(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller,
                                          EFI_DEVICE_PATH_PROTOCOL*);
  static EFI_STATUS EFIAPI StartThunk(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller,
                                      EFI_DEVICE_PATH_PROTOCOL*);
  static EFI_STATUS EFIAPI StopThunk(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller, UINTN childCount,
                                     EFI_HANDLE* children);
  Slot slot_;
};

}  // namespace host
