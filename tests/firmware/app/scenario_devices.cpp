// Scenario "devices": PCI I/O and USB I/O of the firmware's bus drivers, called through
// our definitions, against devices whose identity QEMU fixes (the standard VGA adapter
// 1234:1111 and a USB keyboard on an xHCI controller).
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/pci_io.h"
#include "uefi/protocol/usb_io.h"

namespace {

constexpr UINT16 kQemuVgaVendor = 0x1234, kQemuVgaDevice = 0x1111;
constexpr UINT8 kDisplayClass = 0x03;
constexpr UINT8 kHidClass = 0x03;
// Value of the transfer type, the low two bits of an endpoint's Attributes.
constexpr UINT8 kInterruptEndpoint = 0x03;

// True only when at least one handle was found. Handles receives the buffer that
// LocateHandleBuffer allocates, and Count is zeroed first so that it does not keep an older value
// after a failure.
bool HandlesWith(const EFI_GUID& Guid, PoolPtr<EFI_HANDLE>& Handles, UINTN& Count) {
  Count = 0;
  return !EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &Guid, nullptr, &Count, Handles.OutParam())) && Count > 0;
}

// Searches the PCI handles for the one adapter whose identity is known and runs the remaining
// checks on it alone, because only there are the expected answers fixed.
void CheckPciIo(CheckList& Check) {
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  if (!Check(HandlesWith(EFI_PCI_IO_PROTOCOL_GUID, handles, count), "PCI I/O handles exist"))
    return;
  HarnessLog("PCI functions: %d", static_cast<int>(count));
  EFI_PCI_IO_PROTOCOL* vga = nullptr;
  // Stops at the first match. A handle that cannot be opened or read is passed over without a
  // failed check, since only the search as a whole has to succeed.
  for (UINTN i = 0; i < count && vga == nullptr; ++i) {
    EFI_PCI_IO_PROTOCOL* pci = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_PCI_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&pci))))
      continue;
    // The device id follows the vendor id in configuration space, so one read of two 16-bit units
    // fills both.
    UINT16 ids[2] = {};
    if (!EFI_ERROR(pci->Pci.Read(pci, EfiPciIoWidthUint16, PCI_VENDOR_ID_OFFSET, 2, ids)) &&
        ids[0] == kQemuVgaVendor && ids[1] == kQemuVgaDevice)
      vga = pci;
  }
  if (!Check(vga != nullptr, "Pci.Read finds the standard VGA adapter by its ids")) return;
  // The bytes come in ascending order: programming interface, subclass, base class. The base class
  // is therefore at index 2.
  UINT8 classCode[3] = {};
  Check(!EFI_ERROR(vga->Pci.Read(vga, EfiPciIoWidthUint8, PCI_CLASSCODE_OFFSET, 3, classCode)) &&
            classCode[2] == kDisplayClass,
        "class code is display");
  // Starting at 99 makes a GetLocation that writes nothing fail the comparisons with zero. The
  // device number is only logged, not checked.
  UINTN segment = 99, bus = 99, device = 99, function = 99;
  const EFI_STATUS located = vga->GetLocation(vga, &segment, &bus, &device, &function);
  HarnessLog("VGA at %d:%d:%d.%d", static_cast<int>(segment), static_cast<int>(bus), static_cast<int>(device),
             static_cast<int>(function));
  Check(!EFI_ERROR(located) && segment == 0 && bus == 0 && function == 0, "GetLocation");
  UINT64 attributes = 0;
  Check(!EFI_ERROR(vga->Attributes(vga, EfiPciIoAttributeOperationGet, 0, &attributes)) &&
            (attributes & EFI_PCI_IO_ATTRIBUTE_MEMORY) != 0,
        "Attributes(Get): the adapter decodes memory");
  UINT64 supports = 0;
  // GetBarAttributes allocates this descriptor list and leaves it to the caller to free.
  VOID* resources = nullptr;
  // BAR 0 is the frame buffer, a memory BAR.
  if (Check(!EFI_ERROR(vga->GetBarAttributes(vga, 0, &supports, &resources)) && resources != nullptr,
            "GetBarAttributes of BAR 0"))
    FreePool(resources);
  // Keeps the original 32 bits at offset 0, so that the last write of the chain can put them back
  // after the pattern has been compared.
  UINT32 first = 0, again = 0;
  UINT32 pattern = 0x5aa5c33c;
  // The frame buffer is plain memory behind BAR 0: a write through Mem reads back.
  Check(!EFI_ERROR(vga->Mem.Read(vga, EfiPciIoWidthUint32, 0, 0, 1, &first)) &&
            !EFI_ERROR(vga->Mem.Write(vga, EfiPciIoWidthUint32, 0, 0, 1, &pattern)) &&
            !EFI_ERROR(vga->Mem.Read(vga, EfiPciIoWidthUint32, 0, 0, 1, &again)) && again == pattern &&
            !EFI_ERROR(vga->Mem.Write(vga, EfiPciIoWidthUint32, 0, 0, 1, &first)),
        "Mem.Write and Mem.Read through BAR 0");
}

// Picks the keyboard by its interface class, then compares what the different descriptor calls say
// about that one device.
void CheckUsbIo(CheckList& Check) {
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  if (!Check(HandlesWith(EFI_USB_IO_PROTOCOL_GUID, handles, count), "USB I/O handles exist"))
    return;
  EFI_USB_IO_PROTOCOL* keyboard = nullptr;
  // Overwritten for each handle tried. The loop ends on a match, so afterwards it holds the
  // keyboard's descriptor and the checks below can use it without another call.
  EFI_USB_INTERFACE_DESCRIPTOR interface = {};
  // The match is on the class alone: the first HID interface found is taken as the keyboard.
  for (UINTN i = 0; i < count && keyboard == nullptr; ++i) {
    EFI_USB_IO_PROTOCOL* usb = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_USB_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&usb))) &&
        !EFI_ERROR(usb->UsbGetInterfaceDescriptor(usb, &interface)) && interface.InterfaceClass == kHidClass)
      keyboard = usb;
  }
  if (!Check(keyboard != nullptr, "UsbGetInterfaceDescriptor finds the HID keyboard")) return;
  Check(interface.Length == sizeof interface && interface.DescriptorType == USB_DESC_TYPE_INTERFACE &&
            interface.NumEndpoints >= 1,
        "interface descriptor fields");

  EFI_USB_DEVICE_DESCRIPTOR device = {};
  if (!Check(!EFI_ERROR(keyboard->UsbGetDeviceDescriptor(keyboard, &device)), "UsbGetDeviceDescriptor")) return;
  HarnessLog("USB keyboard %04x:%04x", device.IdVendor, device.IdProduct);
  Check(device.Length == sizeof device && device.DescriptorType == USB_DESC_TYPE_DEVICE &&
            device.NumConfigurations >= 1,
        "device descriptor fields");

  // The same descriptor fetched by hand with a GET_DESCRIPTOR control transfer.
  EFI_USB_DEVICE_REQUEST request = {USB_REQ_TYPE_DIR_IN | USB_REQ_TYPE_STANDARD | USB_TARGET_DEVICE,
                                    USB_REQ_GET_DESCRIPTOR, USB_DESC_TYPE_DEVICE << 8, 0, sizeof device};
  EFI_USB_DEVICE_DESCRIPTOR fetched = {};
  // Preset to an error, so a transfer that never sets the status cannot pass.
  UINT32 usbStatus = EFI_USB_ERR_SYSTEM;
  // The request's value field has the descriptor type in its high byte and descriptor index 0 in
  // its low byte. The timeout of 3000 is in milliseconds.
  const EFI_STATUS transferred =
      keyboard->UsbControlTransfer(keyboard, &request, EfiUsbDataIn, 3000, &fetched, sizeof fetched, &usbStatus);
  Check(!EFI_ERROR(transferred) && usbStatus == EFI_USB_NOERROR && CompareMem(&fetched, &device, sizeof device) == 0,
        "UsbControlTransfer GET_DESCRIPTOR matches the cached descriptor");

  // TotalLength counts the configuration descriptor together with the descriptors below it, so
  // with one interface it is at least 9 + 9 = 18 bytes.
  EFI_USB_CONFIG_DESCRIPTOR config = {};
  Check(!EFI_ERROR(keyboard->UsbGetConfigDescriptor(keyboard, &config)) &&
            config.DescriptorType == USB_DESC_TYPE_CONFIG && config.NumInterfaces >= 1 &&
            config.TotalLength >= sizeof config + sizeof interface,
        "UsbGetConfigDescriptor");
  // Index 0 is the interface's first endpoint, not the default control endpoint. Bit 7 of the
  // address marks the IN direction: 0x81 passes, 0x01 does not.
  EFI_USB_ENDPOINT_DESCRIPTOR endpoint = {};
  Check(!EFI_ERROR(keyboard->UsbGetEndpointDescriptor(keyboard, 0, &endpoint)) &&
            endpoint.DescriptorType == USB_DESC_TYPE_ENDPOINT && (endpoint.EndpointAddress & 0x80) != 0 &&
            (endpoint.Attributes & 0x03) == kInterruptEndpoint,
        "UsbGetEndpointDescriptor: an interrupt IN endpoint");
  UINT16* languages = nullptr;
  // The table size is in bytes, so sizeof(UINT16) stands for one language, the least needed for
  // languages[0] below.
  UINT16 tableSize = 0;
  const EFI_STATUS languageStatus = keyboard->UsbGetSupportedLanguages(keyboard, &languages, &tableSize);
  Check(!EFI_ERROR(languageStatus) && languages != nullptr && tableSize >= sizeof(UINT16),
        "UsbGetSupportedLanguages");
  // A string index of 0 means the device has no product string. That is allowed, so the function
  // ends without recording a failure.
  if (EFI_ERROR(languageStatus) || device.StrProduct == 0) return;
  CHAR16* product = nullptr;
  const EFI_STATUS stringStatus = keyboard->UsbGetStringDescriptor(keyboard, languages[0], device.StrProduct, &product);
  Check(!EFI_ERROR(stringStatus) && product != nullptr && product[0] != 0, "UsbGetStringDescriptor of the product");
  if (product != nullptr) {
    HarnessLog("USB product: %s", product);
    // The string was allocated for the caller, unlike the language table, which is not released
    // here.
    FreePool(product);
  }
}

}  // namespace

// The two halves are independent: a missing PCI adapter does not keep the USB checks from running.
void RunDeviceScenario(CheckList& Check) {
  CheckPciIo(Check);
  CheckUsbIo(Check);
}
