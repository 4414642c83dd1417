// --camera-update FAMILY:VERSION:FILE: a camera firmware image that the platform's update
// framework hands to the camera driver in the first boot of the run, once the USB devices
// are scanned and the cameras registered, as it would an update image it received.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/usb/update_framework.h"

namespace sim {

struct CameraUpdateRequest {
  std::string argument;  // as given, for messages
  std::string family;    // "realtek" or "sunplus"
  host::CameraUpdateDelivery delivery;
};

// Reads FILE; throws UsageError (sim/options.h) for an unknown family, a malformed version,
// or a file that cannot be read or is empty.
CameraUpdateRequest ParseCameraUpdateArgument(const std::string& argument);

// Delivers each request in order and reports each on `log`; the failures' messages.
std::vector<std::string> DeliverCameraUpdates(const std::vector<CameraUpdateRequest>& requests, std::ostream& log);

}  // namespace sim
