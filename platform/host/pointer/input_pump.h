// One INPUT_PUMP_PROTOCOL instance: the setup UI calls it at the start of every pointer
// poll, which lets an input source that must be driven (a window's event queue) bring its
// input in before the devices are read.
#pragma once
#include <functional>

#include "uefi/uefi.h"
#include "velk/input_pump.h"

namespace host {

class InputPump {
 public:
  // Installs the instance on `*handle` (a new handle when it is null); throws
  // std::runtime_error when that fails.
  InputPump(EFI_BOOT_SERVICES* bootServices, EFI_HANDLE* handle, std::function<void()> pump);
  ~InputPump();
  InputPump(const InputPump&) = delete;
  InputPump& operator=(const InputPump&) = delete;

  EFI_HANDLE Handle() const { return handle_; }

 private:
  struct Holder {
    INPUT_PUMP_PROTOCOL protocol;
    InputPump* owner;
  };
  static VOID EFIAPI Pump(INPUT_PUMP_PROTOCOL* This);

  EFI_BOOT_SERVICES* bootServices_;
  EFI_HANDLE handle_;
  std::function<void()> pump_;
  Holder holder_;
};

}  // namespace host
