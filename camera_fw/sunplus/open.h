// Finding and opening a controller of the second family: by its ids, or by the text of its
// device path (after it re-enumerated). A device opens when its extension unit answers the
// probe at unit 3 or 4.
#pragma once
#include "camera_fw/sunplus/transport.h"

// EFI_UNSUPPORTED when no device with the ids has the unit; EFI_DEVICE_ERROR when no device
// could be read at all.
EFI_STATUS SunplusOpenByIds(UINT16 IdVendor, UINT16 IdProduct, SUNPLUS_DEVICE* Device);
EFI_STATUS SunplusOpenByPathText(const CHAR16* DevicePathText, SUNPLUS_DEVICE* Device);
// Frees what an open allocated.
VOID SunplusClose(SUNPLUS_DEVICE* Device);
