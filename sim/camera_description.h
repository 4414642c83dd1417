// The "cameras" member of the platform description: the built-in USB cameras.
//   "cameras": [{"family": "realtek",      "realtek" or "sunplus"
//                "location": "front",      "front" (or the only camera) or "rear"
//                "version": 261,           firmware version (bcdDevice), e.g. 0x0105 = 261
//                "port": 3}]               root port of the USB host controller (1-15)
// One camera per location. A "sunplus" camera is a controller of chip id 0x80 whose factory
// firmware is host::MakeSunplusImage of its ids and version; a "realtek" one holds
// host::MakeRealtekImage of its version. Flash kept in the state directory replaces them.
#pragma once
#include <nlohmann/json.hpp>

#include "platform/host/usb/usb_cameras.h"

namespace sim {

host::UsbCameraOptions ParseCameraDescription(const nlohmann::json& cameras);

}  // namespace sim
