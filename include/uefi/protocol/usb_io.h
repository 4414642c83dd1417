// EFI_USB_IO_PROTOCOL: transfers to one USB interface and its standard descriptors, as
// the device sends them (byte-packed).
#pragma once
#include "uefi/base.h"

// Describes the calls by which a driver talks to one USB interface, along with the wire formats
// they carry. A control transfer takes an eight-byte request built from the request constants;
// other transfers name an endpoint, whose address comes from the endpoint descriptor. Synchronous
// calls give their result bits through a Status pointer, while asynchronous ones hand them to a
// callback. Descriptors are packed so that device bytes can be read straight into the structs.
constexpr EFI_GUID EFI_USB_IO_PROTOCOL_GUID = {
    0x2B2F68D6, 0x0CD2, 0x44cf, {0x8E, 0x8B, 0xBB, 0xA2, 0x0B, 0x1B, 0x5B, 0x75}};

// ---- Standard requests and descriptors ---------------------------------------------
#pragma pack(push, 1)
struct EFI_USB_DEVICE_REQUEST {
  // One direction, one type and one target value ORed together: a class request to an interface
  // that reads data is 0x80 | 0x20 | 0x01 = 0xA1.
  UINT8 RequestType;
  UINT8 Request;
  // Meaning depends on Request. For USB_REQ_GET_DESCRIPTOR the high byte is the descriptor type
  // and the low byte its index, so the first configuration is 0x0200.
  UINT16 Value;
  UINT16 Index;
  // Byte count of the data stage; 0 when there is none.
  UINT16 Length;
};
static_assert(sizeof(EFI_USB_DEVICE_REQUEST) == 8);

struct EFI_USB_DEVICE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  // Binary-coded decimal: 0x0200 means USB 2.00.
  UINT16 BcdUSB;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
  // Applies to endpoint 0 only; other endpoints carry theirs in their own descriptor.
  UINT8 MaxPacketSize0;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  // This and the next two are string indexes, not text: pass them as StringID to
  // UsbGetStringDescriptor. 0 means the device has no such string.
  UINT8 StrManufacturer;
  UINT8 StrProduct;
  UINT8 StrSerialNumber;
  UINT8 NumConfigurations;
};
static_assert(sizeof(EFI_USB_DEVICE_DESCRIPTOR) == 18);
static_assert(offsetof(EFI_USB_DEVICE_DESCRIPTOR, IdVendor) == 8);
static_assert(offsetof(EFI_USB_DEVICE_DESCRIPTOR, BcdDevice) == 12);

struct EFI_USB_CONFIG_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  // Covers this descriptor and those returned after it: one interface with two endpoints and
  // nothing else gives 9 + 9 + 2 * 7 = 32.
  UINT16 TotalLength;
  UINT8 NumInterfaces;
  // The number to send with USB_REQ_SET_CONFIG, not the index of the configuration. Configuration,
  // next to it, is a string index.
  UINT8 ConfigurationValue;
  UINT8 Configuration;
  UINT8 Attributes;
  UINT8 MaxPower;
};
// Without byte packing the UINT16 member would round the size up to 10.
static_assert(sizeof(EFI_USB_CONFIG_DESCRIPTOR) == 9);

struct EFI_USB_INTERFACE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 InterfaceNumber;
  UINT8 AlternateSetting;
  // Endpoint 0 is not counted, so 0 here means the interface uses only the control endpoint.
  UINT8 NumEndpoints;
  UINT8 InterfaceClass;
  UINT8 InterfaceSubClass;
  UINT8 InterfaceProtocol;
  UINT8 Interface;
};
static_assert(sizeof(EFI_USB_INTERFACE_DESCRIPTOR) == 9);

struct EFI_USB_ENDPOINT_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  // Bit 7 is the direction and the low four bits the number: 0x81 is endpoint 1 IN, 0x01 endpoint
  // 1 OUT.
  UINT8 EndpointAddress;
  // The low two bits give the transfer type: 0 control, 1 isochronous, 2 bulk, 3 interrupt. It
  // decides which transfer call fits the endpoint.
  UINT8 Attributes;
  UINT16 MaxPacketSize;
  UINT8 Interval;
};
static_assert(sizeof(EFI_USB_ENDPOINT_DESCRIPTOR) == 7);

// String follows the two header bytes; Length counts the header.
struct EFI_USB_STRING_DESCRIPTOR {
  // The text is (Length - 2) / 2 characters with no terminating NUL: a Length of 10 means four
  // characters.
  UINT8 Length;
  UINT8 DescriptorType;
  CHAR16 String[1];
};
static_assert(sizeof(EFI_USB_STRING_DESCRIPTOR) == 4);
#pragma pack(pop)

// bmRequestType fields
constexpr UINT8 USB_REQ_TYPE_DIR_IN = 0x80;
constexpr UINT8 USB_REQ_TYPE_STANDARD = 0x00;
constexpr UINT8 USB_REQ_TYPE_CLASS = 0x20;
constexpr UINT8 USB_REQ_TYPE_VENDOR = 0x40;
constexpr UINT8 USB_TARGET_DEVICE = 0x00;
constexpr UINT8 USB_TARGET_INTERFACE = 0x01;
constexpr UINT8 USB_TARGET_ENDPOINT = 0x02;

// Standard request codes
constexpr UINT8 USB_REQ_GET_STATUS = 0x00;
constexpr UINT8 USB_REQ_CLEAR_FEATURE = 0x01;
constexpr UINT8 USB_REQ_SET_FEATURE = 0x03;
constexpr UINT8 USB_REQ_SET_ADDRESS = 0x05;
constexpr UINT8 USB_REQ_GET_DESCRIPTOR = 0x06;
constexpr UINT8 USB_REQ_SET_DESCRIPTOR = 0x07;
constexpr UINT8 USB_REQ_GET_CONFIG = 0x08;
constexpr UINT8 USB_REQ_SET_CONFIG = 0x09;
constexpr UINT8 USB_REQ_GET_INTERFACE = 0x0A;
constexpr UINT8 USB_REQ_SET_INTERFACE = 0x0B;

// Descriptor types
constexpr UINT8 USB_DESC_TYPE_DEVICE = 0x01;
constexpr UINT8 USB_DESC_TYPE_CONFIG = 0x02;
constexpr UINT8 USB_DESC_TYPE_STRING = 0x03;
constexpr UINT8 USB_DESC_TYPE_INTERFACE = 0x04;
constexpr UINT8 USB_DESC_TYPE_ENDPOINT = 0x05;

// Transfer result bits returned through the Status out-parameters.
constexpr UINT32 EFI_USB_NOERROR = 0x0000;
// The errors are separate bits and more than one may be set, so test with a mask; success is the
// whole value being 0.
constexpr UINT32 EFI_USB_ERR_NOTEXECUTE = 0x0001;
constexpr UINT32 EFI_USB_ERR_STALL = 0x0002;
constexpr UINT32 EFI_USB_ERR_BUFFER = 0x0004;
constexpr UINT32 EFI_USB_ERR_BABBLE = 0x0008;
constexpr UINT32 EFI_USB_ERR_NAK = 0x0010;
constexpr UINT32 EFI_USB_ERR_CRC = 0x0020;
constexpr UINT32 EFI_USB_ERR_TIMEOUT = 0x0040;
constexpr UINT32 EFI_USB_ERR_BITSTUFF = 0x0080;
constexpr UINT32 EFI_USB_ERR_SYSTEM = 0x0100;

// The fixed UINT32 base keeps the argument four bytes wide. The direction must agree with
// USB_REQ_TYPE_DIR_IN in the request.
enum EFI_USB_DATA_DIRECTION : UINT32 { EfiUsbDataIn, EfiUsbDataOut, EfiUsbNoData };

// Status carries the EFI_USB_ERR bits; check it before using Data.
typedef EFI_STATUS(EFIAPI* EFI_ASYNC_USB_TRANSFER_CALLBACK)(VOID* Data, UINTN DataLength, VOID* Context,
                                                            UINT32 Status);

struct EFI_USB_IO_PROTOCOL;

// Timeouts are in milliseconds; 0 waits without limit.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_CONTROL_TRANSFER)(EFI_USB_IO_PROTOCOL* This, EFI_USB_DEVICE_REQUEST* Request,
                                                        EFI_USB_DATA_DIRECTION Direction, UINT32 Timeout,
                                                        VOID* Data, UINTN DataLength, UINT32* Status);
// DataLength is the buffer size on entry and the bytes actually moved on return, so reset it
// before reusing the variable.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_BULK_TRANSFER)(EFI_USB_IO_PROTOCOL* This, UINT8 DeviceEndpoint, VOID* Data,
                                                     UINTN* DataLength, UINTN Timeout, UINT32* Status);
// IsNewTransfer TRUE starts polling every PollingInterval milliseconds; FALSE cancels the transfer
// on that endpoint. Context goes to the callback, so it must stay valid until then.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER)(EFI_USB_IO_PROTOCOL* This, UINT8 DeviceEndpoint,
                                                                BOOLEAN IsNewTransfer, UINTN PollingInterval,
                                                                UINTN DataLength,
                                                                EFI_ASYNC_USB_TRANSFER_CALLBACK InterruptCallBack,
                                                                VOID* Context);
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_SYNC_INTERRUPT_TRANSFER)(EFI_USB_IO_PROTOCOL* This, UINT8 DeviceEndpoint,
                                                               VOID* Data, UINTN* DataLength, UINTN Timeout,
                                                               UINT32* Status);
// DataLength is passed by value, so no count of bytes moved comes back.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_ISOCHRONOUS_TRANSFER)(EFI_USB_IO_PROTOCOL* This, UINT8 DeviceEndpoint,
                                                            VOID* Data, UINTN DataLength, UINT32* Status);
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_ASYNC_ISOCHRONOUS_TRANSFER)(
    EFI_USB_IO_PROTOCOL* This, UINT8 DeviceEndpoint, VOID* Data, UINTN DataLength,
    EFI_ASYNC_USB_TRANSFER_CALLBACK IsochronousCallBack, VOID* Context);
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_DEVICE_DESCRIPTOR)(EFI_USB_IO_PROTOCOL* This,
                                                             EFI_USB_DEVICE_DESCRIPTOR* DeviceDescriptor);
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_CONFIG_DESCRIPTOR)(EFI_USB_IO_PROTOCOL* This,
                                                             EFI_USB_CONFIG_DESCRIPTOR* ConfigurationDescriptor);
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_INTERFACE_DESCRIPTOR)(EFI_USB_IO_PROTOCOL* This,
                                                                EFI_USB_INTERFACE_DESCRIPTOR* InterfaceDescriptor);
// EndpointIndex counts from 0 up to NumEndpoints - 1; it is not the endpoint address that the
// transfer calls take.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR)(EFI_USB_IO_PROTOCOL* This, UINT8 EndpointIndex,
                                                               EFI_USB_ENDPOINT_DESCRIPTOR* EndpointDescriptor);
// String is pool memory allocated by the service and freed by the caller.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_STRING_DESCRIPTOR)(EFI_USB_IO_PROTOCOL* This, UINT16 LangID,
                                                             UINT8 StringID, CHAR16** String);
// TableSize is in bytes, not entries: 4 means two language IDs.
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_SUPPORTED_LANGUAGE)(EFI_USB_IO_PROTOCOL* This, UINT16** LangIDTable,
                                                              UINT16* TableSize);
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_PORT_RESET)(EFI_USB_IO_PROTOCOL* This);

struct EFI_USB_IO_PROTOCOL {
  EFI_USB_IO_CONTROL_TRANSFER UsbControlTransfer;
  EFI_USB_IO_BULK_TRANSFER UsbBulkTransfer;
  EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER UsbAsyncInterruptTransfer;
  EFI_USB_IO_SYNC_INTERRUPT_TRANSFER UsbSyncInterruptTransfer;
  EFI_USB_IO_ISOCHRONOUS_TRANSFER UsbIsochronousTransfer;
  EFI_USB_IO_ASYNC_ISOCHRONOUS_TRANSFER UsbAsyncIsochronousTransfer;
  EFI_USB_IO_GET_DEVICE_DESCRIPTOR UsbGetDeviceDescriptor;
  EFI_USB_IO_GET_CONFIG_DESCRIPTOR UsbGetConfigDescriptor;
  EFI_USB_IO_GET_INTERFACE_DESCRIPTOR UsbGetInterfaceDescriptor;
  EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR UsbGetEndpointDescriptor;
  EFI_USB_IO_GET_STRING_DESCRIPTOR UsbGetStringDescriptor;
  EFI_USB_IO_GET_SUPPORTED_LANGUAGE UsbGetSupportedLanguages;
  EFI_USB_IO_PORT_RESET UsbPortReset;
};
// 13 pointers of 8 bytes; their order is fixed by the interface.
static_assert(sizeof(EFI_USB_IO_PROTOCOL) == 104);
