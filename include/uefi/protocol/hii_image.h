// EFI_HII_IMAGE_PROTOCOL: images in the HII database's image packages, and drawing them.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/graphics_pixel.h"
#include "uefi/protocol/hii_font.h"

// Describes how images are stored in, fetched from and drawn out of the HII database. NewImage
// adds a bitmap to a package list and returns the id that GetImage, SetImage and DrawImageId then
// take. DrawImage skips the database and draws a bitmap the caller already holds. Both drawing
// functions write to the EFI_IMAGE_OUTPUT record that the font protocol uses.
constexpr EFI_GUID EFI_HII_IMAGE_PROTOCOL_GUID = {
    0x31a6406a, 0x6bdf, 0x4e46, {0xb2, 0xa2, 0xeb, 0xaa, 0x89, 0xc4, 0x09, 0x20}};

constexpr UINT32 EFI_IMAGE_TRANSPARENT = 0x00000001;

struct EFI_IMAGE_INPUT {
  UINT32 Flags;
  UINT16 Width;
  UINT16 Height;
  // Holds Width * Height pixels of 4 bytes: a 16 by 8 image takes 128 pixels, or 512 bytes. Widen
  // before multiplying large sizes.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Bitmap;
};

typedef UINT32 EFI_HII_DRAW_FLAGS;
constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_CLIP = 0x00000001;
// A mask over a two-bit field, not a flag to set. Compare (Flags & 0x30) with DEFAULT (0x00),
// FORCE_TRANS (0x10) or FORCE_OPAQUE (0x20); DEFAULT leaves the choice to the image's own
// EFI_IMAGE_TRANSPARENT flag.
constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_TRANSPARENT = 0x00000030;
constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_DEFAULT = 0x00000000;
constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_FORCE_TRANS = 0x00000010;
constexpr EFI_HII_DRAW_FLAGS EFI_HII_DRAW_FLAG_FORCE_OPAQUE = 0x00000020;
constexpr EFI_HII_DRAW_FLAGS EFI_HII_DIRECT_TO_SCREEN_DRAW = 0x00000080;

struct EFI_HII_IMAGE_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_HII_NEW_IMAGE)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE PackageList,
                                              EFI_IMAGE_ID* ImageId, const EFI_IMAGE_INPUT* Image);
// Fills the caller's record, but the Bitmap it points to is newly allocated and is the caller's to
// free.
typedef EFI_STATUS(EFIAPI* EFI_HII_GET_IMAGE)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE PackageList,
                                              EFI_IMAGE_ID ImageId, EFI_IMAGE_INPUT* Image);
typedef EFI_STATUS(EFIAPI* EFI_HII_SET_IMAGE)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_HANDLE PackageList,
                                              EFI_IMAGE_ID ImageId, const EFI_IMAGE_INPUT* Image);
// *Blt follows the rule of StringToImage: NULL asks for a new bitmap, and another value is drawn
// into.
typedef EFI_STATUS(EFIAPI* EFI_HII_DRAW_IMAGE)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_DRAW_FLAGS Flags,
                                               const EFI_IMAGE_INPUT* Image, EFI_IMAGE_OUTPUT** Blt, UINTN BltX,
                                               UINTN BltY);
typedef EFI_STATUS(EFIAPI* EFI_HII_DRAW_IMAGE_ID)(const EFI_HII_IMAGE_PROTOCOL* This, EFI_HII_DRAW_FLAGS Flags,
                                                  EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId,
                                                  EFI_IMAGE_OUTPUT** Blt, UINTN BltX, UINTN BltY);

struct EFI_HII_IMAGE_PROTOCOL {
  EFI_HII_NEW_IMAGE NewImage;
  EFI_HII_GET_IMAGE GetImage;
  EFI_HII_SET_IMAGE SetImage;
  EFI_HII_DRAW_IMAGE DrawImage;
  EFI_HII_DRAW_IMAGE_ID DrawImageId;
};
