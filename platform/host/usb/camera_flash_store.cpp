#include "platform/host/usb/camera_flash_store.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace host {

std::string CameraFlashName(const UsbCameraSlot& slot) {
  if (slot.location == CAMERA_LOCATION_FRONT) return "front";
  if (slot.location == CAMERA_LOCATION_REAR) return "rear";
  return "port" + std::to_string(slot.device->Position().port);
}

bool LoadCameraFlash(const std::filesystem::path& dir, const UsbCameraSlot& slot) {
  std::vector<UINT8>* flash = slot.device->FirmwareFlash();
  const std::filesystem::path file = dir / (CameraFlashName(slot) + ".bin");
  std::error_code ec;
  if (flash == nullptr || !std::filesystem::exists(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<UINT8> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw std::runtime_error("camera flash " + file.string() + ": cannot be read");
  if (stored.size() != flash->size())
    throw std::runtime_error("camera flash " + file.string() + ": holds " + std::to_string(stored.size()) +
                             " bytes, the " + CameraFlashName(slot) + " camera's flash has " +
                             std::to_string(flash->size()));
  *flash = std::move(stored);
  slot.device->Reenumerate();
  return true;
}

bool SaveCameraFlash(const std::filesystem::path& dir, const UsbCameraSlot& slot) {
  const std::vector<UINT8>* flash = slot.device->FirmwareFlash();
  if (flash == nullptr) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / (CameraFlashName(slot) + ".bin");
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(flash->data()), static_cast<std::streamsize>(flash->size()));
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (!ec) return true;
  std::filesystem::remove(temp, ec);
  return false;
}

}  // namespace host
