// The programming variant a connected second-family controller needs, read from its
// identification registers.
#pragma once
#include "camera_fw/sunplus/transport.h"

// 'd' .. 'q'; 'd' when a register cannot be read or the value is not one of the known ones.
CHAR8 SunplusDeviceClass(const SUNPLUS_DEVICE& Device);
