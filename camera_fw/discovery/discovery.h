// Finding the built-in cameras on the USB bus and recording them in "CameraInfo".
#pragma once
#include "velk/camera_fw.h"

// Rebuilds the device list and "CameraInfo" from the USB devices present; the camera count
// of this boot becomes the number found (at most two).
VOID CameraDiscover();
