#include "platform/host/usb/usb_device.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "uefi/protocol/device_path.h"

namespace host {

// Ties one published handle to its device. The installed protocol and device path are pointers
// into this object, so it must stay alive at one address for as long as the platform may use the
// handle.
struct UsbDevice::Binding {
  EFI_USB_IO_PROTOCOL protocol;  // first: the protocol pointer is the binding's address
  UsbDevice* device;
  UINT8 interfaceNumber;
  std::vector<UINT8> path;
};

namespace {

// The transfers and queries a camera's firmware path never uses.
EFI_STATUS EFIAPI NoBulk(EFI_USB_IO_PROTOCOL*, UINT8, VOID*, UINTN*, UINTN, UINT32*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI NoAsyncInterrupt(EFI_USB_IO_PROTOCOL*, UINT8, BOOLEAN, UINTN, UINTN, EFI_ASYNC_USB_TRANSFER_CALLBACK,
                                   VOID*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI NoIsochronous(EFI_USB_IO_PROTOCOL*, UINT8, VOID*, UINTN, UINT32*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI NoAsyncIsochronous(EFI_USB_IO_PROTOCOL*, UINT8, VOID*, UINTN, EFI_ASYNC_USB_TRANSFER_CALLBACK,
                                     VOID*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI NoEndpoint(EFI_USB_IO_PROTOCOL*, UINT8, EFI_USB_ENDPOINT_DESCRIPTOR*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI NoString(EFI_USB_IO_PROTOCOL*, UINT16, UINT8, CHAR16**) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI NoLanguages(EFI_USB_IO_PROTOCOL*, UINT16**, UINT16*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI NoReset(EFI_USB_IO_PROTOCOL*) { return EFI_UNSUPPORTED; }

template <typename T> void Append(std::vector<UINT8>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const UINT8*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

}  // namespace

UsbDevice::UsbDevice(const EFI_USB_DEVICE_DESCRIPTOR& descriptor, std::vector<UINT8> configuration,
                     UsbPosition position)
    : descriptor_(descriptor), configuration_(std::move(configuration)), position_(position) {}

// Defined here because destroying the unique_ptr elements needs the complete Binding type, which
// the header only declares.
UsbDevice::~UsbDevice() = default;

void UsbDevice::ForgetHandles() {
  bindings_.clear();
  detached_.clear();
  handles_.clear();
}

void UsbDevice::Republish() {
  if (platform_ == nullptr) return;
  std::vector<UINT8> interfaces;
  for (size_t i = 0; i < bindings_.size(); ++i) {
    Binding& binding = *bindings_[i];
    platform_->BootServices()->UninstallMultipleProtocolInterfaces(handles_[i], &EFI_DEVICE_PATH_PROTOCOL_GUID,
                                                                   binding.path.data(), &EFI_USB_IO_PROTOCOL_GUID,
                                                                   &binding.protocol, nullptr);
    interfaces.push_back(binding.interfaceNumber);
    binding.device = nullptr;
    detached_.push_back(std::move(bindings_[i]));
  }
  bindings_.clear();
  handles_.clear();
  for (UINT8 number : interfaces) Publish(*platform_, number);
}

std::vector<UINT8> UsbDevice::DevicePath(UINT8 interfaceNumber) const {
  std::vector<UINT8> path;
  ACPI_HID_DEVICE_PATH root = {{ACPI_DEVICE_PATH, ACPI_DP, {sizeof(ACPI_HID_DEVICE_PATH), 0}}, EISA_PNP_ID(0x0A03), 0};
  PCI_DEVICE_PATH pci = {{HARDWARE_DEVICE_PATH, HW_PCI_DP, {sizeof(PCI_DEVICE_PATH), 0}}, position_.pciFunction,
                         position_.pciDevice};
  USB_DEVICE_PATH usb = {{MESSAGING_DEVICE_PATH, MSG_USB_DP, {sizeof(USB_DEVICE_PATH), 0}}, position_.port,
                         interfaceNumber};
  EFI_DEVICE_PATH_PROTOCOL end = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  Append(path, root);
  Append(path, pci);
  Append(path, usb);
  if (position_.hubPort) {
    USB_DEVICE_PATH behindHub = {{MESSAGING_DEVICE_PATH, MSG_USB_DP, {sizeof(USB_DEVICE_PATH), 0}}, *position_.hubPort,
                                 interfaceNumber};
    usb.InterfaceNumber = 0;  // the hub's own interface
    std::memcpy(path.data() + path.size() - sizeof(usb), &usb, sizeof(usb));
    Append(path, behindHub);
  }
  Append(path, end);
  return path;
}

EFI_HANDLE UsbDevice::Publish(Platform& platform, UINT8 interfaceNumber) {
  auto binding = std::make_unique<Binding>();
  EFI_USB_IO_PROTOCOL& p = binding->protocol;
  p.UsbControlTransfer = ControlTransfer;
  p.UsbBulkTransfer = NoBulk;
  p.UsbAsyncInterruptTransfer = NoAsyncInterrupt;
  p.UsbSyncInterruptTransfer = NoBulk;
  p.UsbIsochronousTransfer = NoIsochronous;
  p.UsbAsyncIsochronousTransfer = NoAsyncIsochronous;
  p.UsbGetDeviceDescriptor = GetDeviceDescriptor;
  p.UsbGetConfigDescriptor = GetConfigDescriptor;
  p.UsbGetInterfaceDescriptor = GetInterfaceDescriptor;
  p.UsbGetEndpointDescriptor = NoEndpoint;
  p.UsbGetStringDescriptor = NoString;
  p.UsbGetSupportedLanguages = NoLanguages;
  p.UsbPortReset = NoReset;
  platform_ = &platform;
  binding->device = this;
  binding->interfaceNumber = interfaceNumber;
  binding->path = DevicePath(interfaceNumber);
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallMultipleProtocolInterfaces(
      &handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, binding->path.data(), &EFI_USB_IO_PROTOCOL_GUID, &binding->protocol,
      nullptr);
  if (EFI_ERROR(status)) return nullptr;
  bindings_.push_back(std::move(binding));
  handles_.push_back(handle);
  return handle;
}

// Valid only for a protocol pointer that Publish installed: the cast relies on protocol being the
// first member of Binding.
UsbDevice::Binding& UsbDevice::BindingOf(EFI_USB_IO_PROTOCOL* This) { return *reinterpret_cast<Binding*>(This); }

const EFI_USB_INTERFACE_DESCRIPTOR* UsbDevice::Interface(UINT8 number) const {
  // Walks the descriptors by their length byte. A length below 2 ends the walk, since 0 would
  // never advance. For a CameraConfiguration result the offsets are 0, 9, 18, 31, 57 and then 66,
  // the end.
  for (size_t offset = 0; offset + 2 <= configuration_.size() && configuration_[offset] >= 2;
       offset += configuration_[offset]) {
    // An interface descriptor takes 9 bytes, so one cut off by the end of the data is passed over
    // instead of being read beyond it.
    if (configuration_[offset + 1] != USB_DESC_TYPE_INTERFACE || offset + 9 > configuration_.size()) continue;
    const auto* interface = reinterpret_cast<const EFI_USB_INTERFACE_DESCRIPTOR*>(&configuration_[offset]);
    if (interface->InterfaceNumber == number && interface->AlternateSetting == 0) return interface;
  }
  return nullptr;
}

EFI_STATUS EFIAPI UsbDevice::GetDeviceDescriptor(EFI_USB_IO_PROTOCOL* This, EFI_USB_DEVICE_DESCRIPTOR* Descriptor) {
  if (This == nullptr || Descriptor == nullptr) return EFI_INVALID_PARAMETER;
  UsbDevice* device = BindingOf(This).device;
  if (device == nullptr || device->failDescriptorReads) return EFI_DEVICE_ERROR;
  *Descriptor = device->descriptor_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbDevice::GetConfigDescriptor(EFI_USB_IO_PROTOCOL* This, EFI_USB_CONFIG_DESCRIPTOR* Descriptor) {
  if (This == nullptr || Descriptor == nullptr) return EFI_INVALID_PARAMETER;
  UsbDevice* device = BindingOf(This).device;
  if (device == nullptr || device->failDescriptorReads || device->configuration_.size() < sizeof(*Descriptor))
    return EFI_DEVICE_ERROR;
  std::memcpy(Descriptor, device->configuration_.data(), sizeof(*Descriptor));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbDevice::GetInterfaceDescriptor(EFI_USB_IO_PROTOCOL* This,
                                                    EFI_USB_INTERFACE_DESCRIPTOR* Descriptor) {
  if (This == nullptr || Descriptor == nullptr) return EFI_INVALID_PARAMETER;
  Binding& binding = BindingOf(This);
  if (binding.device == nullptr || binding.device->failDescriptorReads) return EFI_DEVICE_ERROR;
  const EFI_USB_INTERFACE_DESCRIPTOR* interface = binding.device->Interface(binding.interfaceNumber);
  if (interface == nullptr) return EFI_NOT_FOUND;
  *Descriptor = *interface;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbDevice::ControlTransfer(EFI_USB_IO_PROTOCOL* This, EFI_USB_DEVICE_REQUEST* Request,
                                             EFI_USB_DATA_DIRECTION Direction, UINT32 Timeout, VOID* Data,
                                             UINTN DataLength, UINT32* Status) {
  (void)Timeout;
  if (This == nullptr || Request == nullptr || Status == nullptr) return EFI_INVALID_PARAMETER;
  if ((Direction == EfiUsbNoData) != (DataLength == 0) || (DataLength != 0 && Data == nullptr))
    return EFI_INVALID_PARAMETER;
  if (DataLength != Request->Length) return EFI_INVALID_PARAMETER;
  const bool in = (Request->RequestType & USB_REQ_TYPE_DIR_IN) != 0;
  if (DataLength != 0 && in != (Direction == EfiUsbDataIn)) return EFI_INVALID_PARAMETER;
  if (BindingOf(This).device == nullptr) {  // the handle went away with the device
    *Status = EFI_USB_ERR_TIMEOUT;
    return EFI_DEVICE_ERROR;
  }
  UsbDevice& device = *BindingOf(This).device;
  const unsigned number = ++device.controlTransfers;
  if (device.logRequests) device.requests.push_back(*Request);
  if (device.failTransfers.erase(number) != 0 || (device.goneAfter && number > *device.goneAfter)) {
    *Status = EFI_USB_ERR_TIMEOUT;
    return EFI_DEVICE_ERROR;
  }
  auto* data = static_cast<UINT8*>(Data);
  const bool standard = (Request->RequestType & 0x60) == USB_REQ_TYPE_STANDARD;
  const EFI_STATUS status = standard ? device.StandardRequest(*Request, data, DataLength)
                                     : device.ClassRequest(*Request, data, DataLength);
  *Status = EFI_ERROR(status) ? EFI_USB_ERR_STALL : EFI_USB_NOERROR;
  return status;
}

EFI_STATUS UsbDevice::StandardRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length) {
  if (request.Request != USB_REQ_GET_DESCRIPTOR || failDescriptorReads) return EFI_DEVICE_ERROR;
  const UINT8 type = request.Value >> 8;
  const UINT8 index = request.Value & 0xFF;
  std::vector<UINT8> source;
  if (type == USB_DESC_TYPE_DEVICE) {
    source.assign(reinterpret_cast<const UINT8*>(&descriptor_), reinterpret_cast<const UINT8*>(&descriptor_ + 1));
  } else if (type == USB_DESC_TYPE_CONFIG && index == 0) {
    source = configuration_;
  } else {
    return EFI_DEVICE_ERROR;
  }
  // A short request gets only the start, so a caller can read the 9-byte configuration header,
  // take the total length from it and ask again for everything. A long one is zero-filled: 64
  // bytes asked of the 18-byte device descriptor end in 46 zeros.
  std::memcpy(data, source.data(), std::min(length, source.size()));
  if (length > source.size()) std::memset(data + source.size(), 0, length - source.size());
  return EFI_SUCCESS;
}

EFI_STATUS UsbDevice::ClassRequest(const EFI_USB_DEVICE_REQUEST&, UINT8*, size_t) { return EFI_DEVICE_ERROR; }

std::vector<UINT8> CameraConfiguration(const EFI_GUID& unitGuid, UINT8 unitId, const std::vector<UINT8>& selectors) {
  constexpr UINT8 kCameraTerminal = 1, kProcessingUnit = 2, kOutputTerminal = 5;
  auto le16 = [](UINT16 v) { return std::vector<UINT8>{static_cast<UINT8>(v), static_cast<UINT8>(v >> 8)}; };
  auto le32 = [](UINT32 v) {
    return std::vector<UINT8>{static_cast<UINT8>(v), static_cast<UINT8>(v >> 8), static_cast<UINT8>(v >> 16),
                              static_cast<UINT8>(v >> 24)};
  };
  auto join = [](std::initializer_list<std::vector<UINT8>> parts) {
    std::vector<UINT8> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };

  // Video control: camera terminal -> processing unit -> extension unit -> output terminal.
  const std::vector<UINT8> cameraTerminal = {18,   0x24, 0x02, kCameraTerminal, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0x03, 0x0A, 0x00, 0x00};
  const std::vector<UINT8> processingUnit = {11, 0x24, 0x05, kProcessingUnit, kCameraTerminal, 0x00, 0x40,
                                             0x02, 0x7F, 0x15, 0x00};
  UINT8 controls[4] = {};  // bit s - 1 for each selector s the unit serves
  for (UINT8 selector : selectors)
    if (selector >= 1 && selector <= 32) controls[(selector - 1) / 8] |= static_cast<UINT8>(1u << ((selector - 1) % 8));
  std::vector<UINT8> extensionUnit = {29, 0x24, 0x06, unitId};
  const auto* guid = reinterpret_cast<const UINT8*>(&unitGuid);
  extensionUnit.insert(extensionUnit.end(), guid, guid + sizeof(EFI_GUID));
  extensionUnit.insert(extensionUnit.end(), {static_cast<UINT8>(selectors.size()), 0x01, kProcessingUnit, 0x04,
                                             controls[0], controls[1], controls[2], controls[3], 0x00});
  const std::vector<UINT8> outputTerminal = {9, 0x24, 0x03, kOutputTerminal, 0x01, 0x01, 0x00, unitId, 0x00};
  const std::vector<UINT8> units = join({cameraTerminal, processingUnit, extensionUnit, outputTerminal});
  const std::vector<UINT8> vcHeader =
      join({{13, 0x24, 0x01}, le16(0x0100), le16(static_cast<UINT16>(13 + units.size())), le32(48'000'000), {1, 1}});
  const std::vector<UINT8> interrupt = {7, USB_DESC_TYPE_ENDPOINT, 0x83, 0x03, 0x10, 0x00, 0x06};
  const std::vector<UINT8> interruptClass = {5, 0x25, 0x03, 0x10, 0x00};

  // Video streaming: one uncompressed format (YUY2) of one frame size, isochronous in alternate 1.
  const std::vector<UINT8> format = {27,   0x24, 0x04, 0x01, 0x01, 0x59, 0x55, 0x59, 0x32, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00};
  const std::vector<UINT8> frame = join({{30, 0x24, 0x05, 0x01, 0x00}, le16(640), le16(480), le32(147'456'000),
                                         le32(147'456'000), le32(614'400), le32(333'333), {1}, le32(333'333)});
  const std::vector<UINT8> vsHeader = join({{14, 0x24, 0x01, 0x01},
                                            le16(static_cast<UINT16>(14 + format.size() + frame.size())),
                                            {0x81, 0x00, kOutputTerminal, 0x00, 0x00, 0x00, 0x01, 0x00}});

  const std::vector<UINT8> association = {8, 0x0B, 0x00, 0x02, 0x0E, 0x03, 0x00, 0x00};
  const std::vector<UINT8> control = {9, USB_DESC_TYPE_INTERFACE, 0, 0, 1, 0x0E, 0x01, 0x00, 0};
  const std::vector<UINT8> streaming = {9, USB_DESC_TYPE_INTERFACE, 1, 0, 0, 0x0E, 0x02, 0x00, 0};
  const std::vector<UINT8> streamingAlt = {9, USB_DESC_TYPE_INTERFACE, 1, 1, 1, 0x0E, 0x02, 0x00, 0};
  const std::vector<UINT8> isochronous = {7, USB_DESC_TYPE_ENDPOINT, 0x81, 0x05, 0x00, 0x0C, 0x01};
  const std::vector<UINT8> body = join({association, control, vcHeader, units, interrupt, interruptClass, streaming,
                                        vsHeader, format, frame, streamingAlt, isochronous});
  const UINT16 total = static_cast<UINT16>(9 + body.size());
  return join({{9, USB_DESC_TYPE_CONFIG, static_cast<UINT8>(total), static_cast<UINT8>(total >> 8), 2, 1, 0, 0x80, 250},
               body});
}

}  // namespace host
