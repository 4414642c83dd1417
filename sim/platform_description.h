// The platform description velk-sim boots: a small JSON file (--config), or the built-in
// default. Schema (every key optional; unknown keys are refused):
//   {
//     "graphics":  {"width": 1024, "height": 768},   graphics output mode
//     "startTime": "2026-01-01T00:00:00",            the real-time clock at boot
//     "volumes":   [{"image": "disk.img",            disk images for the storage stack,
//                    "readOnly": false,              relative to the file's folder
//                    "removable": false,
//                    "blockSize": 512,               bytes, a power of two from 512 to 65536
//                    "pci": {"device": 23, "function": 0},        PciRoot(0)/Pci(device,function)
//                    "usb": [{"port": 2, "interface": 0}],        then these USB nodes
//                    "partition": {"number": 1, "startLba": 2048, an image holding one partition:
//                                  "format": "gpt",               its hard-drive node ("gpt" or
//                                  "signature": "GUID"}}],        "mbr" with a "0x1234ABCD" signature)
//     "pcds":      {"454": true, "UiActivePcd": false}   boolean PCDs (token or SPACE-GUID:token)
//     "recovery":  {...}                               the recovery configuration service
//                                                      (sim/recovery_description.h)
//     "cameras":   [...]                               built-in USB cameras (sim/camera_description.h)
//     "smbios":    [...]                               the SMBIOS table (sim/smbios_description.h)
//     "platformInfo": {...}                            the platform information record (same file)
//     "network":   {...}                               network interfaces and the recovery's IPv4
//                                                      settings (sim/network_description.h)
//     "embeddedDevice": {...}                          the embedded OS recovery device
//                                                      (sim/embedded_device_description.h)
//     "secureBoot": {...}                              Secure Boot and the images it refuses
//                                                      (sim/secure_boot_description.h)
//   }
#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host/network/recovery_config_service.h"
#include "platform/host/platform_services/platform_services.h"
#include "platform/host/secure_boot/secure_boot.h"
#include "platform/host/storage/storage_stack.h"
#include "platform/host/usb/usb_cameras.h"
#include "sim/embedded_device_description.h"
#include "sim/network_description.h"
#include "uefi/uefi.h"

namespace sim {

class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A volume is described by exactly what the storage stack attaches.
using VolumeDescription = host::ImageAttachment;

struct PlatformDescription {
  UINT32 graphicsWidth = 1024;
  UINT32 graphicsHeight = 768;
  EFI_TIME startTime{2026, 1, 1, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  std::vector<VolumeDescription> volumes;
  nlohmann::json pcds = nlohmann::json::object();  // token key -> boolean
  std::optional<host::RecoveryConfigOptions> recoveryConfig;  // nullopt: no configuration service
  host::UsbCameraOptions cameras;                              // no cameras unless described
  std::optional<std::vector<host::SmbiosRecord>> smbios;       // nullopt: the built-in machine's
  host::PlatformInfoOptions platformInfo;
  NetworkDescription network;                                  // no interfaces unless described
  std::optional<EmbeddedDeviceDescription> embeddedDevice;     // nullopt: none fitted
  std::optional<host::SecureBootOptions> secureBoot;           // nullopt: no "SecureBoot" variable
};

// A volume's keys ("image", "readOnly", ...), `where` prefixing the errors.
VolumeDescription ParseVolume(const nlohmann::json& v, const std::string& where, const std::filesystem::path& baseDir);
// Throws DescriptionError (prefixed by `where`) for a key of `object` not in `known`.
void RefuseUnknownKeys(const nlohmann::json& object, std::initializer_list<const char*> known, const std::string& where);
// The bytes of a string of hex digits, first byte first; nullopt for an odd count or a non-digit.
std::optional<std::vector<UINT8>> HexBytes(const std::string& text);

// An empty path gives the built-in default. Throws DescriptionError naming the file and
// the key at fault.
PlatformDescription LoadPlatformDescription(const std::filesystem::path& file);
PlatformDescription ParsePlatformDescription(std::string_view json, const std::filesystem::path& baseDir);

}  // namespace sim
