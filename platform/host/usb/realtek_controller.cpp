#include "platform/host/usb/realtek_controller.h"

#include <algorithm>
#include <cstring>

#include "platform/host/core/crc32.h"
#include "velk/camera_fw.h"

namespace host {
namespace {

constexpr char kMagic[4] = {'R', 'T', 'C', 'F'};
constexpr size_t kHeaderSize = 16;

void PutLe32(std::vector<UINT8>& out, UINT32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UINT8>(value >> (8 * i)));
}

// The top byte is widened to UINT32 before the shift, since a promoted int shifted by 24 would run
// into its sign bit for values from 0x80 up.
UINT32 Le32(const UINT8* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<UINT32>(bytes[3]) << 24);
}

EFI_USB_DEVICE_DESCRIPTOR DescriptorOf(const RealtekControllerConfig& config, UINT16 bcd) {
  return {18, USB_DESC_TYPE_DEVICE, 0x0200, 0xEF, 0x02, 0x01, 64, config.idVendor, config.idProduct, bcd, 1, 2, 0, 1};
}

// Keeps the low 16 bits of the version, so 0x00010203 shows as 0x0203. Flash without a valid image
// gives 0.
UINT16 BcdOf(const std::vector<UINT8>& flash) {
  const std::optional<UINT32> version = RealtekImageVersion(flash);
  return version ? static_cast<UINT16>(*version) : 0;
}

}  // namespace

std::vector<UINT8> MakeRealtekImage(UINT32 version, const std::vector<UINT8>& body) {
  std::vector<UINT8> image(kMagic, kMagic + 4);
  PutLe32(image, version);
  PutLe32(image, static_cast<UINT32>(body.size()));
  PutLe32(image, Crc32(body.data(), body.size()));
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// Bytes after the body are allowed, which lets a whole flash dump with an erased tail parse as an
// image. The size is checked against what follows the header before the CRC runs, so a bad size
// field cannot send the CRC past the end.
std::optional<UINT32> RealtekImageVersion(const std::vector<UINT8>& image) {
  if (image.size() < kHeaderSize || std::memcmp(image.data(), kMagic, 4) != 0) return std::nullopt;
  const UINT32 size = Le32(&image[8]);
  if (size > image.size() - kHeaderSize) return std::nullopt;
  if (Crc32(image.data() + kHeaderSize, size) != Le32(&image[12])) return std::nullopt;
  return Le32(&image[4]);
}

RealtekController::RealtekController(const RealtekControllerConfig& config)
    : UsbDevice(DescriptorOf(config, BcdOf(config.firmware)), CameraConfiguration(REALTEK_XU_GUID, config.unitId,
                                    {REALTEK_SEL_FLASH_ADDRESS, REALTEK_SEL_FLASH_DATA, REALTEK_SEL_ERASE}),
                config.position),
      config_(config),
      flash_(config.flashSize, 0xFF) {
  std::copy_n(config.firmware.begin(), std::min(config.firmware.size(), flash_.size()), flash_.begin());
}

void RealtekController::Reenumerate() { Descriptor().BcdDevice = BcdOf(flash_); }

EFI_STATUS RealtekController::ClassRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length) {
  if ((request.RequestType & 0x60) != USB_REQ_TYPE_CLASS || request.Index != UnitAddress()) return EFI_DEVICE_ERROR;
  const UINT8 selector = request.Value >> 8;
  const bool in = (request.RequestType & USB_REQ_TYPE_DIR_IN) != 0;
  if (selector < REALTEK_SEL_FLASH_ADDRESS || selector > REALTEK_SEL_ERASE) return EFI_DEVICE_ERROR;
  if (in && request.Request == 0x86) {  // GET_INFO: GET and SET supported
    if (length != 1) return EFI_DEVICE_ERROR;
    data[0] = 0x03;
    return EFI_SUCCESS;
  }
  if (in && request.Request == 0x85) {  // GET_LEN
    const UINT16 controlLength = selector == REALTEK_SEL_FLASH_DATA ? REALTEK_CHUNK_SIZE
                                 : selector == REALTEK_SEL_FLASH_ADDRESS ? 4 : 1;
    if (length != 2) return EFI_DEVICE_ERROR;
    data[0] = static_cast<UINT8>(controlLength);
    data[1] = 0;
    return EFI_SUCCESS;
  }
  switch (selector) {
    case REALTEK_SEL_FLASH_ADDRESS:
      if (in || length != 4) return EFI_DEVICE_ERROR;
      flashAddress_ = Le32(data);
      return EFI_SUCCESS;
    case REALTEK_SEL_FLASH_DATA:
      // Exactly the control's length; programming only clears bits (the erase sets them).
      if (length != REALTEK_CHUNK_SIZE || flashAddress_ > flash_.size() || length > flash_.size() - flashAddress_)
        return EFI_DEVICE_ERROR;
      if (in) std::memcpy(data, flash_.data() + flashAddress_, length);
      else
        for (size_t i = 0; i < length; ++i) flash_[flashAddress_ + i] &= data[i];
      return EFI_SUCCESS;
    case REALTEK_SEL_ERASE:
      if (in || length != 1 || data[0] != REALTEK_ERASE_KEY) return EFI_DEVICE_ERROR;
      std::fill(flash_.begin(), flash_.end(), 0xFF);
      ++erases;
      return EFI_SUCCESS;
    default: return EFI_DEVICE_ERROR;
  }
}

}  // namespace host
