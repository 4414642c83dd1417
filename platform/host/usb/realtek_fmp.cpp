#include "platform/host/usb/realtek_fmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/usb/firmware_volume.h"
#include "platform/host/usb/usb_cameras.h"
#include "uefi/protocol/firmware_management.h"
#include "velk/camera_fw.h"

namespace host {
namespace {

struct FmpInstance {
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL protocol;  // first: the protocol pointer is the instance
  EFI_USB_IO_PROTOCOL* usbIo = nullptr;
  UINT16 unitAddress = 0;
  size_t flashSize = 0;
};
// Owns the instances whose protocol members have been handed to the boot services. Holding them by
// pointer keeps each address fixed when the vector grows.
std::vector<std::unique_ptr<FmpInstance>> gInstances;
unsigned gImagesWritten = 0;

// The cast works only while protocol is the first member of FmpInstance and the pointer came from
// an instance made by StartDriver.
FmpInstance& InstanceOf(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This) { return *reinterpret_cast<FmpInstance*>(This); }

// Sends one class request to the extension unit, with the selector in the high byte of Value and
// the unit address in Index. Reads go out as request type 0xA1 with GET_CUR (0x81), writes as 0x21
// with SET_CUR (0x01). The timeout is 3000 milliseconds.
EFI_STATUS Control(FmpInstance& fmp, bool in, UINT8 selector, UINT8* data, UINT16 length) {
  EFI_USB_DEVICE_REQUEST request = {static_cast<UINT8>((in ? USB_REQ_TYPE_DIR_IN : 0) | USB_REQ_TYPE_CLASS |
                                                       USB_TARGET_INTERFACE),
                                    static_cast<UINT8>(in ? 0x81 : 0x01), static_cast<UINT16>(selector << 8),
                                    fmp.unitAddress, length};
  UINT32 usbStatus = 0;
  return fmp.usbIo->UsbControlTransfer(fmp.usbIo, &request, in ? EfiUsbDataIn : EfiUsbDataOut, 3000, data, length,
                                       &usbStatus);
}

// Whole chunks only: a short tail is read into a chunk, or written padded with 0xFF (which
// leaves erased flash as it is).
EFI_STATUS FlashTransfer(FmpInstance& fmp, bool read, UINT32 address, UINT8* data, size_t size) {
  for (size_t done = 0; done < size; done += REALTEK_CHUNK_SIZE) {
    UINT32 at = address + static_cast<UINT32>(done);
    UINT8 addressBytes[4] = {static_cast<UINT8>(at), static_cast<UINT8>(at >> 8), static_cast<UINT8>(at >> 16),
                             static_cast<UINT8>(at >> 24)};
    EFI_STATUS status = Control(fmp, false, REALTEK_SEL_FLASH_ADDRESS, addressBytes, 4);
    const size_t length = std::min<size_t>(REALTEK_CHUNK_SIZE, size - done);
    UINT8 chunk[REALTEK_CHUNK_SIZE];
    std::memset(chunk, 0xFF, sizeof(chunk));
    if (!read) std::memcpy(chunk, data + done, length);
    if (!EFI_ERROR(status)) status = Control(fmp, read, REALTEK_SEL_FLASH_DATA, chunk, REALTEK_CHUNK_SIZE);
    if (EFI_ERROR(status)) return status;
    if (read) std::memcpy(data + done, chunk, length);
  }
  return EFI_SUCCESS;
}

// Reads the header first to learn the body size, then the whole image from address 0 again so that
// the CRC can be checked over it. A failed transfer and an invalid image both give nullopt.
std::optional<UINT32> CurrentVersion(FmpInstance& fmp) {
  std::vector<UINT8> header(16);
  if (EFI_ERROR(FlashTransfer(fmp, true, 0, header.data(), header.size()))) return std::nullopt;
  UINT32 size = 0;
  std::memcpy(&size, &header[8], 4);
  // Erased flash reads as size 0xFFFFFFFF. This check stops such a value before it is used to size
  // the buffer and the second read.
  if (size > fmp.flashSize - 16) return std::nullopt;
  std::vector<UINT8> image(16 + size);
  if (EFI_ERROR(FlashTransfer(fmp, true, 0, image.data(), image.size()))) return std::nullopt;
  return RealtekImageVersion(image);
}

EFI_STATUS EFIAPI GetImageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, UINTN* ImageInfoSize,
                               EFI_FIRMWARE_IMAGE_DESCRIPTOR* ImageInfo, UINT32* DescriptorVersion,
                               UINT8* DescriptorCount, UINTN* DescriptorSize, UINT32* PackageVersion,
                               CHAR16** PackageVersionName) {
  if (This == nullptr || ImageInfoSize == nullptr) return EFI_INVALID_PARAMETER;
  // The size is tested before the other pointers, so a caller can pass size 0 with null outputs to
  // learn how large a buffer it needs.
  if (*ImageInfoSize < sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR)) {
    *ImageInfoSize = sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR);
    return EFI_BUFFER_TOO_SMALL;
  }
  if (ImageInfo == nullptr || DescriptorVersion == nullptr || DescriptorCount == nullptr ||
      DescriptorSize == nullptr || PackageVersion == nullptr || PackageVersionName == nullptr)
    return EFI_INVALID_PARAMETER;
  FmpInstance& fmp = InstanceOf(This);
  *ImageInfo = {};
  ImageInfo->ImageIndex = 1;
  ImageInfo->ImageTypeId = REALTEK_IMAGE1_GUID;
  ImageInfo->ImageId = 1;
  // This reads the firmware over USB on each call, so the answer follows the present flash
  // contents and not the descriptor. A read failure or an invalid image is reported as version 0.
  ImageInfo->Version = CurrentVersion(fmp).value_or(0);
  ImageInfo->Size = fmp.flashSize;
  ImageInfo->AttributesSupported = IMAGE_ATTRIBUTE_IMAGE_UPDATABLE;
  ImageInfo->AttributesSetting = IMAGE_ATTRIBUTE_IMAGE_UPDATABLE;
  *ImageInfoSize = sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR);
  *DescriptorVersion = EFI_FIRMWARE_IMAGE_DESCRIPTOR_VERSION;
  *DescriptorCount = 1;
  *DescriptorSize = sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR);
  *PackageVersion = 0xFFFFFFFF;
  *PackageVersionName = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL*, UINT8, VOID*, UINTN*) { return EFI_UNSUPPORTED; }

// Compares the size with the flash before copying the image, then requires valid magic, body size
// and CRC. CheckImage and SetImage share this test, so both accept the same images.
bool ImageFits(FmpInstance& fmp, const VOID* Image, UINTN ImageSize) {
  if (Image == nullptr || ImageSize > fmp.flashSize) return false;
  const auto* bytes = static_cast<const UINT8*>(Image);
  return RealtekImageVersion(std::vector<UINT8>(bytes, bytes + ImageSize)).has_value();
}

// A bad image is not a failed call: the function returns EFI_SUCCESS and puts the verdict in
// ImageUpdatable. Errors are kept for bad arguments.
EFI_STATUS EFIAPI CheckImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, UINT8 ImageIndex, const VOID* Image,
                             UINTN ImageSize, UINT32* ImageUpdatable) {
  if (This == nullptr || ImageUpdatable == nullptr || ImageIndex != 1) return EFI_INVALID_PARAMETER;
  *ImageUpdatable = ImageFits(InstanceOf(This), Image, ImageSize) ? IMAGE_UPDATABLE_VALID : IMAGE_UPDATABLE_INVALID;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetImage(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, UINT8 ImageIndex, const VOID* Image,
                           UINTN ImageSize, const VOID*, EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS Progress,
                           CHAR16** AbortReason) {
  if (This == nullptr || ImageIndex != 1) return EFI_INVALID_PARAMETER;
  if (AbortReason) *AbortReason = nullptr;
  FmpInstance& fmp = InstanceOf(This);
  // Validation has to come before the erase. From the erase on the old firmware is gone, and an
  // error return leaves the flash empty or partly written.
  if (!ImageFits(fmp, Image, ImageSize)) return EFI_ABORTED;
  UINT8 key = REALTEK_ERASE_KEY;
  EFI_STATUS status = Control(fmp, false, REALTEK_SEL_ERASE, &key, 1);
  if (EFI_ERROR(status)) return status;
  std::vector<UINT8> image(static_cast<const UINT8*>(Image), static_cast<const UINT8*>(Image) + ImageSize);
  constexpr size_t kSteps = 4;
  for (size_t step = 0; step < kSteps; ++step) {
    // The bounds are computed from the full size, so the four parts meet without gaps and the last
    // one takes the remainder. An image of 1001 bytes is split at 250, 500 and 750.
    const size_t from = ImageSize * step / kSteps;
    const size_t to = ImageSize * (step + 1) / kSteps;
    status = FlashTransfer(fmp, false, static_cast<UINT32>(from), image.data() + from, to - from);
    if (EFI_ERROR(status)) return status;
    // Integer division gives 23, 45, 67 and 90 percent after the four parts. 100 is held back
    // until the read-back has matched.
    if (Progress) Progress(1 + 89 * (step + 1) / kSteps);
  }
  // Successful transfers only show that the device took the requests. Comparing the stored bytes
  // with the image catches data that changed on the way, and only a match is counted in
  // gImagesWritten.
  std::vector<UINT8> readBack(ImageSize);
  status = FlashTransfer(fmp, true, 0, readBack.data(), readBack.size());
  if (EFI_ERROR(status)) return status;
  if (readBack != image) return EFI_DEVICE_ERROR;
  if (Progress) Progress(100);
  ++gImagesWritten;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPackageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL*, UINT32*, CHAR16**, UINT32*, UINT64*, UINT64*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI SetPackageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL*, const VOID*, UINTN, const VOID*, UINT32,
                                 const CHAR16*) {
  return EFI_UNSUPPORTED;
}

// One instance for a controller of the family, on its first handle.
EFI_STATUS StartInstance(Platform& platform, RealtekController& controller) {
  if (controller.Handles().empty()) return EFI_NOT_FOUND;
  auto instance = std::make_unique<FmpInstance>();
  instance->protocol = {GetImageInfo, GetImage, SetImage, CheckImage, GetPackageInfo, SetPackageInfo};
  VOID* usbIo = nullptr;
  EFI_STATUS status =
      platform.BootServices()->HandleProtocol(controller.Handles().front(), &EFI_USB_IO_PROTOCOL_GUID, &usbIo);
  if (EFI_ERROR(status)) return status;
  instance->usbIo = static_cast<EFI_USB_IO_PROTOCOL*>(usbIo);
  instance->unitAddress = controller.UnitAddress();
  instance->flashSize = controller.Flash().size();
  EFI_HANDLE handle = nullptr;
  status = platform.BootServices()->InstallProtocolInterface(&handle, &EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID,
                                                             EFI_NATIVE_INTERFACE, &instance->protocol);
  if (EFI_ERROR(status)) return status;
  gInstances.push_back(std::move(instance));
  return EFI_SUCCESS;
}

// The driver's entry: one instance for every controller of the family, in the cameras' order.
EFI_STATUS StartDriver() {
  Platform& platform = Platform::Current();
  EFI_STATUS status = EFI_NOT_FOUND;
  for (const UsbCameraSlot& slot : CurrentUsbCameras().cameras) {
    auto* controller = dynamic_cast<RealtekController*>(slot.device.get());
    if (controller == nullptr) continue;
    const EFI_STATUS started = StartInstance(platform, *controller);
    if (EFI_ERROR(started)) return started;
    status = EFI_SUCCESS;
  }
  return status;
}

}  // namespace

// Only registers StartDriver with the firmware volume; the protocol appears when the driver is
// started. Clearing gInstances frees what earlier protocol pointers refer to, so they must not be
// used after this call.
void AddRealtekFmpDriver(Platform& platform) {
  gInstances.clear();
  gImagesWritten = 0;
  AddFirmwareVolumeDriver(platform, REALTEK_FMP_FILE_GUID, StartDriver);
}

unsigned RealtekFmpImagesWritten() { return gImagesWritten; }

}  // namespace host
