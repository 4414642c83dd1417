// The "cameras" member of the platform description: the built-in USB cameras.
//   "cameras": [{"family": "realtek",      "realtek" or "sunplus"
//                "location": "front",      "front" (or the only camera) or "rear"
//                "version": 261,           firmware version (bcdDevice), e.g. 0x0105 = 261
//                "port": 3}]               root port of the USB host controller (1-15)
#pragma once
#include <nlohmann/json.hpp>

#include "platform/host/usb/usb_cameras.h"

namespace sim {

host::UsbCameraOptions ParseCameraDescription(const nlohmann::json& cameras);

}  // namespace sim
