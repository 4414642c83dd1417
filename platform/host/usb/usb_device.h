// A USB device on the host: its descriptors, its handles (one per interface that is
// published) with a PCI + USB device path and EFI_USB_IO_PROTOCOL, and control transfers.
// Standard GET_DESCRIPTOR requests are answered here; class and vendor requests go to the
// model behind the device.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/protocol/usb_io.h"

namespace host {

// Where the device sits: PCI device/function of its host controller and the root port.
struct UsbPosition {
  UINT8 pciDevice = 0x14;
  UINT8 pciFunction = 0;
  UINT8 port = 1;
  std::optional<UINT8> hubPort;  // behind a hub on that root port: the hub's port
};

class UsbDevice {
 public:
  UsbDevice(const EFI_USB_DEVICE_DESCRIPTOR& descriptor, std::vector<UINT8> configuration, UsbPosition position);
  virtual ~UsbDevice();
  UsbDevice(const UsbDevice&) = delete;
  UsbDevice& operator=(const UsbDevice&) = delete;

  // Publishes a handle for the interface (the device path ends in a USB node with that
  // interface number). Handles of an earlier platform are forgotten.
  EFI_HANDLE Publish(Platform& platform, UINT8 interfaceNumber = 0);
  void ForgetHandles();
  const std::vector<EFI_HANDLE>& Handles() const { return handles_; }

  EFI_USB_DEVICE_DESCRIPTOR& Descriptor() { return descriptor_; }
  const std::vector<UINT8>& Configuration() const { return configuration_; }
  const UsbPosition& Position() const { return position_; }
  std::vector<UINT8> DevicePath(UINT8 interfaceNumber) const;

  // Descriptor reads fail while set (a device that does not answer).
  bool failDescriptorReads = false;
  unsigned controlTransfers = 0;
  // Faults: the control transfers with these numbers (1 = the first) fail once; after
  // `goneAfter` transfers the device has left the bus and every further one fails.
  std::set<unsigned> failTransfers;
  std::optional<unsigned> goneAfter;
  bool logRequests = false;                      // keep every control request in `requests`
  std::vector<EFI_USB_DEVICE_REQUEST> requests;

  // The device drops off the bus and comes back: its handles leave the handle database
  // (their interfaces fail every transfer from then on) and new handles are published for
  // the same interfaces.
  void Republish();
  // The device is plugged in elsewhere (takes effect at the next Republish).
  void MoveTo(const UsbPosition& position) { position_ = position; }

  // The device starts again from the firmware in its flash: its descriptor follows what the
  // flash holds. Nothing changes for a device without firmware of its own.
  virtual void Reenumerate() {}
  // The firmware flash of the device; nullptr when it has none.
  virtual std::vector<UINT8>* FirmwareFlash() { return nullptr; }

  // Class or vendor request (not a standard one). EFI_DEVICE_ERROR with a stall by default.
  virtual EFI_STATUS ClassRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length);

 private:
  struct Binding;
  static EFI_STATUS EFIAPI ControlTransfer(EFI_USB_IO_PROTOCOL* This, EFI_USB_DEVICE_REQUEST* Request,
                                           EFI_USB_DATA_DIRECTION Direction, UINT32 Timeout, VOID* Data,
                                           UINTN DataLength, UINT32* Status);
  static EFI_STATUS EFIAPI GetDeviceDescriptor(EFI_USB_IO_PROTOCOL* This, EFI_USB_DEVICE_DESCRIPTOR* Descriptor);
  static EFI_STATUS EFIAPI GetConfigDescriptor(EFI_USB_IO_PROTOCOL* This, EFI_USB_CONFIG_DESCRIPTOR* Descriptor);
  static EFI_STATUS EFIAPI GetInterfaceDescriptor(EFI_USB_IO_PROTOCOL* This, EFI_USB_INTERFACE_DESCRIPTOR* Descriptor);
  static Binding& BindingOf(EFI_USB_IO_PROTOCOL* This);
  EFI_STATUS StandardRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length);
  const EFI_USB_INTERFACE_DESCRIPTOR* Interface(UINT8 number) const;

  EFI_USB_DEVICE_DESCRIPTOR descriptor_;
  std::vector<UINT8> configuration_;
  UsbPosition position_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<std::unique_ptr<Binding>> detached_;  // interfaces of handles that went away
  Platform* platform_ = nullptr;
  std::vector<EFI_HANDLE> handles_;
};

// Configuration descriptor of a UVC camera: the interface association, the video-control
// interface (header with the class-specific total length, camera terminal, processing unit,
// the extension unit naming unitGuid with a control bit per selector, output terminal, and
// its interrupt endpoint), and the video-streaming interface (input header, one uncompressed
// format and frame, an isochronous endpoint in alternate setting 1).
std::vector<UINT8> CameraConfiguration(const EFI_GUID& unitGuid, UINT8 unitId, const std::vector<UINT8>& selectors);

}  // namespace host
