// One HII image package: its images by id, decoded to blt pixels where the format is a
// bitmap (1, 4, 8 and 24 bits per pixel), kept as they are where it is JPEG or PNG. Like
// string packages, an unchanged package keeps its original bytes; a changed one is written
// again with every bitmap as a 24-bit block.
//
// In a transparent image the "off" pixels, the ones drawing leaves alone, are the all-zero
// ones: palette index 0 of a transparent paletted block decodes to such a pixel.
#pragma once
#include <map>
#include <optional>
#include <vector>

#include "platform/host/hii/package_list.h"
#include "uefi/protocol/graphics_pixel.h"

namespace host::hii {

struct ImageBitmap {
  bool transparent = false;
  UINT16 width = 0;
  UINT16 height = 0;
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels;  // row after row
};

struct StoredImage {
  std::optional<ImageBitmap> bitmap;  // nullopt: an encoded (JPEG or PNG) image
  Bytes encodedBlock;                 // the whole block of an encoded image
};

class ImagePackage {
 public:
  static EFI_STATUS Parse(std::span<const UINT8> package, ImagePackage& out);  // EFI_INVALID_PARAMETER if malformed
  static ImagePackage Create();

  const StoredImage* Find(EFI_IMAGE_ID id) const;
  // The id of the appended image; 0 when the package has no id left.
  EFI_IMAGE_ID Append(ImageBitmap bitmap);
  // EFI_NOT_FOUND when no image has that id.
  EFI_STATUS Replace(EFI_IMAGE_ID id, ImageBitmap bitmap);
  const Bytes& Encoded() const { return bytes_; }

 private:
  EFI_STATUS ParseBlocks(std::span<const UINT8> package, size_t offset);
  void Encode();

  std::map<EFI_IMAGE_ID, StoredImage> images_;
  EFI_IMAGE_ID highestId_ = 0;
  std::vector<std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>> palettes_;
  Bytes paletteInfo_;  // as read, written back unchanged
  std::vector<Bytes> extensionBlocks_;
  Bytes bytes_;
};

}  // namespace host::hii
