// Second-family images: the image class (which programming variant the image was built
// for) and the target device's ids and new bcdDevice, read from the image itself.
#pragma once
#include "lib/span.h"

// 'c' .. 'n' for a known layout, 'o' for an image this driver cannot identify.
CHAR8 SunplusImageClass(ByteSpan Image);

struct SUNPLUS_IMAGE_ID {
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
};

// EFI_LOAD_ERROR for class 'c', an 'e' image without its header, or offsets outside the
// image; EFI_UNSUPPORTED for class 'o'.
EFI_STATUS SunplusIdentifyImage(ByteSpan Image, CHAR8 ImageClass, SUNPLUS_IMAGE_ID* Id);
