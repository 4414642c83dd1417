// SETUP_IMAGE_PROVIDER_PROTOCOL: the platform's numbered pictures of the setup UI (icons,
// background, faces and frames). GetImage fills Image with Width, Height and Bitmap, a pool
// buffer of Width x Height pixels that the caller owns and frees; EFI_NOT_FOUND for an
// image number the platform does not have. No This argument.
#pragma once
#include "uefi/base.h"
#include "uefi/protocol/hii_image.h"

constexpr EFI_GUID SETUP_IMAGE_PROVIDER_PROTOCOL_GUID = {
    0x19286f3e, 0xfbe6, 0x41cd, {0x99, 0xfd, 0x1e, 0x6c, 0x32, 0x97, 0x84, 0x80}};

typedef EFI_STATUS(EFIAPI* SETUP_IMAGE_PROVIDER_GET_IMAGE)(UINT32 ImageNumber, EFI_IMAGE_INPUT* Image);

struct SETUP_IMAGE_PROVIDER_PROTOCOL {
  SETUP_IMAGE_PROVIDER_GET_IMAGE GetImage;
};
