/*
 * Publishes a callback as an INPUT_PUMP_PROTOCOL instance for as long as the object lives. A call
 * reaches the callback through the owner pointer stored next to the protocol.
 */
#include "platform/host/pointer/input_pump.h"

#include <stdexcept>

namespace host {

InputPump::InputPump(EFI_BOOT_SERVICES* bootServices, EFI_HANDLE* handle, std::function<void()> pump)
    : bootServices_(bootServices), pump_(std::move(pump)) {
  holder_.protocol.Pump = Pump;
  holder_.owner = this;
  if (EFI_ERROR(bootServices_->InstallProtocolInterface(handle, &INPUT_PUMP_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                        &holder_.protocol)))
    throw std::runtime_error("cannot install an input pump");
  // Read after the install, which fills in *handle when it was null.
  handle_ = *handle;
}

InputPump::~InputPump() {
  bootServices_->UninstallProtocolInterface(handle_, &INPUT_PUMP_PROTOCOL_GUID, &holder_.protocol);
}

VOID EFIAPI InputPump::Pump(INPUT_PUMP_PROTOCOL* This) {
  if (!This) return;
  InputPump* self = reinterpret_cast<Holder*>(This)->owner;
  // An empty std::function would throw when called, so a missing callback does nothing.
  if (self->pump_) self->pump_();
}

}  // namespace host
