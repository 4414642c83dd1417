/*
 * Exposes a C++ driver object through a UEFI driver binding: the static thunks in the protocol
 * table recover the object from the `self` pointer and forward to its virtual Supported, Start and
 * Stop, dropping the device path argument.
 */
#include "platform/host/storage/binding_driver.h"

namespace host {

BindingDriver::BindingDriver(EFI_BOOT_SERVICES* bootServices, UINT32 version) : bs_(bootServices) {
  slot_.protocol = {SupportedThunk, StartThunk, StopThunk, version, nullptr, nullptr};
  slot_.owner = this;
}

EFI_STATUS BindingDriver::Install() {
  EFI_HANDLE handle = nullptr;
  EFI_STATUS status =
      bs_->InstallProtocolInterface(&handle, &EFI_DRIVER_BINDING_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &slot_.protocol);
  if (EFI_ERROR(status)) return status;
  // The handle is known once the install call has created it, so both fields are filled in here;
  // until then Handle() returns null.
  slot_.protocol.ImageHandle = handle;
  slot_.protocol.DriverBindingHandle = handle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BindingDriver::SupportedThunk(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller,
                                                EFI_DEVICE_PATH_PROTOCOL*) {
  return From(self).Supported(controller);
}

EFI_STATUS EFIAPI BindingDriver::StartThunk(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller,
                                            EFI_DEVICE_PATH_PROTOCOL*) {
  return From(self).Start(controller);
}

EFI_STATUS EFIAPI BindingDriver::StopThunk(EFI_DRIVER_BINDING_PROTOCOL* self, EFI_HANDLE controller, UINTN childCount,
                                           EFI_HANDLE* children) {
  return From(self).Stop(controller, childCount, children);
}

}  // namespace host
