// A first-family camera controller: an SPI flash holding a firmware image behind the
// vendor extension unit (flash address, flash data, erase). Its bcdDevice is the version in
// the firmware header, read again when the device re-enumerates.
//
// Firmware image layout (as the firmware-management driver checks it): "RTCF", UINT32
// version, UINT32 body size, UINT32 CRC32 of the body, then the body.
#pragma once
#include <optional>
#include <vector>

#include "platform/host/usb/usb_device.h"

namespace host {

struct RealtekControllerConfig {
  UINT16 idVendor = 0x2E1A;
  UINT16 idProduct = 0x5830;
  UsbPosition position;
  UINT8 unitId = 4;
  size_t flashSize = 64 * 1024;
  std::vector<UINT8> firmware;  // initial flash contents, usually from MakeRealtekImage
};

constexpr UINT16 REALTEK_CHUNK_SIZE = 64;
constexpr UINT8 REALTEK_SEL_FLASH_ADDRESS = 0x01;
constexpr UINT8 REALTEK_SEL_FLASH_DATA = 0x02;
constexpr UINT8 REALTEK_SEL_ERASE = 0x03;
constexpr UINT8 REALTEK_ERASE_KEY = 0xA5;

std::vector<UINT8> MakeRealtekImage(UINT32 version, const std::vector<UINT8>& body);
// The version of a well-formed image (header magic, size and CRC match); nullopt otherwise.
std::optional<UINT32> RealtekImageVersion(const std::vector<UINT8>& image);

class RealtekController : public UsbDevice {
 public:
  explicit RealtekController(const RealtekControllerConfig& config);
  std::vector<UINT8>& Flash() { return flash_; }
  UINT16 UnitAddress() const { return static_cast<UINT16>(config_.unitId << 8); }
  void Reenumerate() override;
  std::vector<UINT8>* FirmwareFlash() override { return &flash_; }
  unsigned erases = 0;
  EFI_STATUS ClassRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length) override;

 private:
  RealtekControllerConfig config_;
  std::vector<UINT8> flash_;
  UINT32 flashAddress_ = 0;
};

}  // namespace host
