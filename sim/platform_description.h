// The platform description velk-sim boots: a small JSON file (--config), or the built-in
// default. Schema (every key optional; unknown keys are refused):
//   {
//     "graphics":  {"width": 1024, "height": 768},   graphics output mode
//     "startTime": "2026-01-01T00:00:00",            the real-time clock at boot
//     "volumes":   [{"image": "disk.img",            disk images for the storage stack,
//                    "readOnly": false,              relative to the file's folder
//                    "removable": false}],
//     "pcds":      {"PcdName": 1, "Other": "text"}   platform configuration values
//   }
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "uefi/uefi.h"

namespace sim {

class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VolumeDescription {
  std::filesystem::path image;
  bool readOnly = false;
  bool removable = false;
};

struct PlatformDescription {
  UINT32 graphicsWidth = 1024;
  UINT32 graphicsHeight = 768;
  EFI_TIME startTime{2026, 1, 1, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  std::vector<VolumeDescription> volumes;
  nlohmann::json pcds = nlohmann::json::object();  // name -> number, string or boolean
};

// An empty path gives the built-in default. Throws DescriptionError naming the file and
// the key at fault.
PlatformDescription LoadPlatformDescription(const std::filesystem::path& file);
PlatformDescription ParsePlatformDescription(std::string_view json, const std::filesystem::path& baseDir);

}  // namespace sim
