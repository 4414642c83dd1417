#include "sim/camera_description.h"

#include "sim/platform_description.h"

namespace sim {
namespace {

using nlohmann::json;

std::string Member(const json& camera, const char* key, const std::string& where) {
  if (!camera.contains(key) || !camera[key].is_string()) throw DescriptionError(where + key + ": expected a string");
  return camera[key].get<std::string>();
}

// An absent key gives the fallback, which is not checked against max. Negative numbers, fractions
// and strings are rejected, since the value must be stored as an unsigned integer.
UINT64 Number(const json& camera, const char* key, UINT64 fallback, UINT64 max, const std::string& where) {
  if (!camera.contains(key)) return fallback;
  if (!camera[key].is_number_unsigned() || camera[key].get<UINT64>() > max)
    throw DescriptionError(where + key + ": expected a number from 0 to " + std::to_string(max));
  return camera[key].get<UINT64>();
}

host::UsbCameraSlot Camera(const json& camera, const std::string& where) {
  if (!camera.is_object()) throw DescriptionError(where + "expected an object");
  for (const auto& [key, value] : camera.items())
    if (key != "family" && key != "location" && key != "version" && key != "port")
      throw DescriptionError(where + "unknown key \"" + key + "\"");
  const std::string family = Member(camera, "family", where);
  const std::string location = camera.contains("location") ? Member(camera, "location", where) : "front";
  if (location != "front" && location != "rear") throw DescriptionError(where + "location: expected \"front\" or \"rear\"");
  const auto version = static_cast<UINT16>(Number(camera, "version", 0x0100, 0xFFFF, where));
  host::UsbPosition position;
  position.port = static_cast<UINT8>(Number(camera, "port", 1, 15, where));
  if (position.port == 0) throw DescriptionError(where + "port: root ports are numbered from 1");

  host::UsbCameraSlot slot;
  slot.location = location == "rear" ? CAMERA_LOCATION_REAR : CAMERA_LOCATION_FRONT;
  if (family == "realtek") {
    host::RealtekControllerConfig config;
    config.position = position;
    config.firmware = host::MakeRealtekImage(version, std::vector<UINT8>(4096, 0x5A));
    slot.device = std::make_shared<host::RealtekController>(config);
  } else if (family == "sunplus") {
    host::SunplusControllerConfig config;
    config.position = position;
    config.bcdDevice = version;
    config.registers[0x20FF] = host::SUNPLUS_DESCRIBED_CHIP_ID;
    config.firmware = host::MakeSunplusImage(config.idVendor, config.idProduct, version);
    config.idTableStep = host::SUNPLUS_DESCRIBED_TABLE_STEP;
    slot.device = std::make_shared<host::SunplusController>(config);
  } else {
    throw DescriptionError(where + "family: expected \"realtek\" or \"sunplus\"");
  }
  return slot;
}

}  // namespace

host::UsbCameraOptions ParseCameraDescription(const json& cameras) {
  if (!cameras.is_array()) throw DescriptionError("cameras: expected an array");
  host::UsbCameraOptions options;
  for (size_t i = 0; i < cameras.size(); ++i) {
    const std::string where = "cameras[" + std::to_string(i) + "]: ";
    options.cameras.push_back(Camera(cameras[i], where));
    // Each camera keeps its flash in the state under its location's name.
    for (size_t j = 0; j + 1 < options.cameras.size(); ++j)
      if (options.cameras[j].location == options.cameras.back().location)
        throw DescriptionError(where + "location: cameras[" + std::to_string(j) + "] is there already");
    // One device per root port: a second one there would hide behind the first.
    for (size_t j = 0; j + 1 < options.cameras.size(); ++j)
      if (options.cameras[j].device->Position().port == options.cameras.back().device->Position().port)
        throw DescriptionError(where + "port: cameras[" + std::to_string(j) + "] is on port " +
                               std::to_string(options.cameras.back().device->Position().port) +
                               " already; give each camera a port of its own");
  }
  return options;
}

}  // namespace sim
