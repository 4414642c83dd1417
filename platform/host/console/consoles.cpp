/*
 * Creates the console input and output devices, puts their protocols on two handles and enters
 * them in the system table. The constructor installs input, output and the optional text-UI
 * request first, and changes the table only once these have succeeded. The destructor takes the
 * table entries out before it uninstalls the protocols, so the table does not point at removed
 * ones.
 */
#include "platform/host/console/consoles.h"

#include <stdexcept>

#include "velk/text_console_request.h"
#include "platform/host/core/device_path_util.h"

namespace host {
namespace {

// Vendor-defined hardware device-path nodes name the two console devices.
constexpr EFI_GUID kConsoleInDeviceGuid = {
    0x5a7f1c20, 0x3e4b, 0x4d61, {0x9b, 0x2e, 0x61, 0x0c, 0x4f, 0x8a, 0x11, 0x01}};
// Differs from the input GUID in the last byte alone. That keeps the two device paths distinct, as
// UEFI refuses to install the same path on a second handle.
constexpr EFI_GUID kConsoleOutDeviceGuid = {
    0x5a7f1c20, 0x3e4b, 0x4d61, {0x9b, 0x2e, 0x61, 0x0c, 0x4f, 0x8a, 0x11, 0x02}};

}  // namespace

// Members are initialized in the order the class declares them, and output_ takes the pointer held
// by view_, so view_ must be declared first. Without terminal options the pointer is null.
Consoles::Consoles(Platform& platform, const ConsoleOptions& options)
    : platform_(platform),
      view_(options.terminal ? std::make_unique<TerminalView>(*options.terminal) : nullptr),
      output_(view_.get()),
      input_(platform.BootServices(), keys_),
      inPath_(VendorDevicePath(kConsoleInDeviceGuid)),
      outPath_(VendorDevicePath(kConsoleOutDeviceGuid)) {
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  // The installed interfaces point into this object's members, so it must stay at its address
  // until the destructor has run.
  EFI_STATUS status = bs->InstallMultipleProtocolInterfaces(
      &inHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, inPath_.data(), &EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID,
      input_.Simple(), &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, input_.Extended(), nullptr);
  if (EFI_ERROR(status)) throw std::runtime_error("cannot install the console input protocols");
  status = bs->InstallMultipleProtocolInterfaces(&outHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, outPath_.data(),
                                                 &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, output_.Protocol(), nullptr);
  if (EFI_ERROR(status)) {
    // The destructor does not run when a constructor throws, so the input protocols are removed
    // here; otherwise they would point into destroyed members.
    bs->UninstallMultipleProtocolInterfaces(inHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, inPath_.data(),
                                            &EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, input_.Simple(),
                                            &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, input_.Extended(), nullptr);
    throw std::runtime_error("cannot install the console output protocols");
  }
  if (options.requestTextUi) {
    // The request carries no data: its presence on the output handle is the message, hence the
    // null interface. The flag tells the destructor to remove it.
    textUiRequested_ = !EFI_ERROR(
        bs->InstallProtocolInterface(&outHandle_, &TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, nullptr));
    if (!textUiRequested_) throw std::runtime_error("cannot install the text-console request");
  }
  EFI_SYSTEM_TABLE* table = platform.SystemTable();
  table->ConsoleInHandle = inHandle_;
  table->ConIn = input_.Simple();
  table->ConsoleOutHandle = outHandle_;
  table->ConOut = output_.Protocol();
  table->StandardErrorHandle = outHandle_;  // errors go to the same screen
  table->StdErr = output_.Protocol();
  // The table header holds a CRC32 over the fields just changed, so it has to be computed again.
  platform.RefreshTableChecksums();
  // Holds a reference to the platform, and the destructor uses the platform too, so it must
  // outlive this object.
  input_.onNothingToRead = [&platform] { platform.IdlePoll(); };
}

Consoles::~Consoles() {
  EFI_SYSTEM_TABLE* table = platform_.SystemTable();
  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  // Each entry is cleared only while it still points to this object, so a console entered later
  // keeps its place.
  if (table->ConIn == input_.Simple()) {
    table->ConsoleInHandle = nullptr;
    table->ConIn = nullptr;
  }
  if (table->ConOut == output_.Protocol()) {
    table->ConsoleOutHandle = nullptr;
    table->ConOut = nullptr;
  }
  if (table->StdErr == output_.Protocol()) {
    table->StandardErrorHandle = nullptr;
    table->StdErr = nullptr;
  }
  platform_.RefreshTableChecksums();
  bs->UninstallMultipleProtocolInterfaces(inHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, inPath_.data(),
                                          &EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, input_.Simple(),
                                          &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, input_.Extended(), nullptr);
  // Left installed, the request would keep the output handle alive, since UEFI drops a handle with
  // its last protocol. The null matches the interface given at install.
  if (textUiRequested_) bs->UninstallProtocolInterface(outHandle_, &TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr);
  bs->UninstallMultipleProtocolInterfaces(outHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, outPath_.data(),
                                          &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, output_.Protocol(), nullptr);
}

// The heap object keeps its address when the pointer is moved. Dropping the returned pointer
// removes the consoles from the platform.
std::unique_ptr<Consoles> InstallConsoles(Platform& platform, const ConsoleOptions& options) {
  return std::make_unique<Consoles>(platform, options);
}

}  // namespace host
