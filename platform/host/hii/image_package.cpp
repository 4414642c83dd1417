/*
 * Decodes an HII image package into images by id and writes it out again after a change. Parse
 * reads the palettes first, then ParseBlocks walks the image blocks, giving each image the next id
 * and storing paletted and 24-bit pixels already resolved to colours. Append and Replace alter the
 * map and call Encode, which rebuilds bytes_ from the map, highestId_, the extension blocks and
 * the raw palette section. Those four therefore have to hold everything that must survive a
 * rewrite.
 */
#include "platform/host/hii/image_package.h"

#include <algorithm>

namespace host::hii {
namespace {

constexpr size_t kHeaderSize = sizeof(EFI_HII_IMAGE_PACKAGE_HDR);

// The three bytes are in blue, green, red order, the order in which Encode writes them back.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL FromRgb(const UINT8* rgb) { return {rgb[0], rgb[1], rgb[2], 0}; }

// The palette colours of one paletted block, or nullopt when an index has no colour.
std::optional<ImageBitmap> DecodePaletted(ByteReader& reader, unsigned bitsPerPixel, bool transparent,
                                          const std::vector<std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>>& palettes) {
  const auto paletteIndex = reader.Read<UINT8>();
  const auto width = reader.Read<UINT16>();
  const auto height = reader.Read<UINT16>();
  // Palette numbers in a block count from 1, so 0 is refused and number 1 selects palettes[0].
  if (!paletteIndex || !width || !height || *paletteIndex == 0 || *paletteIndex > palettes.size()) return std::nullopt;
  const auto& palette = palettes[*paletteIndex - 1];
  // Each row is padded to a whole byte: 3 pixels of 4 bits are 12 bits and take 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(*width) * bitsPerPixel + 7) / 8;
  const auto data = reader.Take(rowBytes * *height);
  if (!data) return std::nullopt;
  ImageBitmap bitmap{transparent, *width, *height, {}};
  bitmap.pixels.reserve(static_cast<size_t>(*width) * *height);
  const unsigned mask = (1u << bitsPerPixel) - 1;
  for (size_t y = 0; y < *height; ++y) {
    for (size_t x = 0; x < *width; ++x) {
      const size_t bit = x * bitsPerPixel;
      const UINT8 byte = (*data)[y * rowBytes + bit / 8];
      // With 4 bits per pixel, x = 1 gives bit 4 and a shift of 0, the low half of the byte; x = 0
      // gives a shift of 4, the high half.
      const unsigned index = (byte >> (8 - bitsPerPixel - bit % 8)) & mask;  // leftmost pixel in the high bits
      // Index 0 of a transparent block is not looked up, so its palette entry has no effect and
      // need not exist.
      if (transparent && index == 0) {
        bitmap.pixels.push_back({0, 0, 0, 0});
        continue;
      }
      if (index >= palette.size()) return std::nullopt;
      bitmap.pixels.push_back(palette[index]);
    }
  }
  return bitmap;
}

std::optional<ImageBitmap> Decode24Bit(ByteReader& reader, bool transparent) {
  const auto width = reader.Read<UINT16>();
  const auto height = reader.Read<UINT16>();
  if (!width || !height) return std::nullopt;
  const auto data = reader.Take(static_cast<size_t>(*width) * *height * sizeof(EFI_HII_RGB_PIXEL));
  if (!data) return std::nullopt;
  ImageBitmap bitmap{transparent, *width, *height, {}};
  for (size_t i = 0; i < data->size(); i += sizeof(EFI_HII_RGB_PIXEL)) bitmap.pixels.push_back(FromRgb(&(*data)[i]));
  return bitmap;
}

}  // namespace

// Starts from an empty package and fills it in step by step, so after an error `out` may hold part
// of the contents.
EFI_STATUS ImagePackage::Parse(std::span<const UINT8> package, ImagePackage& out) {
  out = ImagePackage{};
  if (package.size() < kHeaderSize) return EFI_INVALID_PARAMETER;
  const UINT32 imageOffset = ReadUnaligned<UINT32>(package.data() + offsetof(EFI_HII_IMAGE_PACKAGE_HDR, ImageInfoOffset));
  const UINT32 paletteOffset =
      ReadUnaligned<UINT32>(package.data() + offsetof(EFI_HII_IMAGE_PACKAGE_HDR, PaletteInfoOffset));
  // This has to come before ParseBlocks, which looks colours up in palettes_. An offset of 0 means
  // the package has no palettes.
  if (paletteOffset != 0) {
    ByteReader reader(package, paletteOffset);
    const auto count = reader.Read<UINT16>();
    if (paletteOffset < kHeaderSize || !count) return EFI_INVALID_PARAMETER;
    for (UINT16 i = 0; i < *count; ++i) {
      const auto size = reader.Read<UINT16>();
      const auto colours = size ? reader.Take(*size) : std::nullopt;
      // The size counts bytes, not colours, and must divide by 3: a size of 48 is 16 colours.
      if (!colours || *size % sizeof(EFI_HII_RGB_PIXEL) != 0) return EFI_INVALID_PARAMETER;
      auto& palette = out.palettes_.emplace_back();
      for (size_t c = 0; c < colours->size(); c += sizeof(EFI_HII_RGB_PIXEL)) palette.push_back(FromRgb(&(*colours)[c]));
    }
    // The raw section runs from the colour count to the end of the last palette, wherever the
    // reader stopped.
    out.paletteInfo_.assign(package.begin() + paletteOffset, package.begin() + reader.Offset());
  }
  if (imageOffset != 0) {
    if (imageOffset < kHeaderSize) return EFI_INVALID_PARAMETER;
    const EFI_STATUS status = out.ParseBlocks(package, imageOffset);
    if (EFI_ERROR(status)) return status;
  }
  out.bytes_.assign(package.begin(), package.end());
  return EFI_SUCCESS;
}

// Blocks carry no id of their own: the first image is 1 and each image or skipped id moves the
// count on. The walk succeeds only at an END block; running out of data or meeting an unknown type
// is an error.
EFI_STATUS ImagePackage::ParseBlocks(std::span<const UINT8> package, size_t offset) {
  ByteReader reader(package, offset);
  unsigned id = 1;
  auto store = [&](StoredImage image) {
    // `id` is wider than EFI_IMAGE_ID so that it can reach 0x10000 once the last id is used;
    // without that it would wrap to 0.
    if (id > 0xFFFF) return false;
    images_[static_cast<EFI_IMAGE_ID>(id)] = std::move(image);
    highestId_ = static_cast<EFI_IMAGE_ID>(id++);
    return true;
  };
  while (true) {
    const size_t blockStart = reader.Offset();
    const auto type = reader.Read<UINT8>();
    if (!type) return EFI_INVALID_PARAMETER;
    std::optional<ImageBitmap> bitmap;
    switch (*type) {
      case EFI_HII_IIBT_END:
        return EFI_SUCCESS;
      case EFI_HII_IIBT_IMAGE_1BIT:
      case EFI_HII_IIBT_IMAGE_1BIT_TRANS:
      case EFI_HII_IIBT_IMAGE_4BIT:
      case EFI_HII_IIBT_IMAGE_4BIT_TRANS:
      case EFI_HII_IIBT_IMAGE_8BIT:
      case EFI_HII_IIBT_IMAGE_8BIT_TRANS: {
        // This relies on the numeric order of the block types, and on the transparent ones being
        // odd, which the next line tests.
        const unsigned bits = *type <= EFI_HII_IIBT_IMAGE_1BIT_TRANS ? 1 : *type <= EFI_HII_IIBT_IMAGE_4BIT_TRANS ? 4 : 8;
        bitmap = DecodePaletted(reader, bits, (*type & 1) != 0, palettes_);
        if (!bitmap || !store({std::move(bitmap), {}})) return EFI_INVALID_PARAMETER;
        break;
      }
      case EFI_HII_IIBT_IMAGE_24BIT:
      case EFI_HII_IIBT_IMAGE_24BIT_TRANS:
        bitmap = Decode24Bit(reader, *type == EFI_HII_IIBT_IMAGE_24BIT_TRANS);
        if (!bitmap || !store({std::move(bitmap), {}})) return EFI_INVALID_PARAMETER;
        break;
      case EFI_HII_IIBT_IMAGE_JPEG:
      case EFI_HII_IIBT_IMAGE_PNG: {
        const auto size = reader.Read<UINT32>();
        if (!size || !reader.Skip(*size)) return EFI_INVALID_PARAMETER;
        // The copy starts at the type byte, so Encode can write the block back as it stands.
        if (!store({std::nullopt, Bytes(package.begin() + blockStart, package.begin() + reader.Offset())}))
          return EFI_INVALID_PARAMETER;
        break;
      }
      case EFI_HII_IIBT_DUPLICATE: {
        const auto original = reader.Read<EFI_IMAGE_ID>();
        const StoredImage* image = original ? Find(*original) : nullptr;
        // Only an id stored earlier in the walk can be found. The image is copied in full, so
        // replacing the original later leaves the duplicate alone.
        if (!image || !store(*image)) return EFI_INVALID_PARAMETER;
        break;
      }
      case EFI_HII_IIBT_SKIP1:
      case EFI_HII_IIBT_SKIP2: {
        // An empty read stays an empty optional through the widening to unsigned, so the check
        // below still sees it.
        const std::optional<unsigned> count = *type == EFI_HII_IIBT_SKIP1
                                                  ? std::optional<unsigned>(reader.Read<UINT8>())
                                                  : std::optional<unsigned>(reader.Read<UINT16>());
        // With id = 5 and a count of 3, ids 5 to 7 stay without an image, highestId_ becomes 7 and
        // the next image gets 8. A sum of 0x10000 is allowed: it uses up the last id.
        if (!count || id + *count > 0x10000) return EFI_INVALID_PARAMETER;
        id += *count;
        if (*count > 0) highestId_ = static_cast<EFI_IMAGE_ID>(id - 1);
        break;
      }
      case EFI_HII_IIBT_EXT1:
      case EFI_HII_IIBT_EXT2:
      case EFI_HII_IIBT_EXT4: {
        const auto type2 = reader.Read<UINT8>();
        std::optional<UINT32> length;
        if (*type == EFI_HII_IIBT_EXT1) {
          if (auto n = reader.Read<UINT8>()) length = *n;
        } else if (*type == EFI_HII_IIBT_EXT2) {
          if (auto n = reader.Read<UINT16>()) length = *n;
        } else {
          length = reader.Read<UINT32>();
        }
        const size_t headerSize = reader.Offset() - blockStart;
        // The length covers the block's header too. For EXT1 the header is 3 bytes, so a length of
        // 10 leaves 7 to skip; less than 3 would make the subtraction wrap.
        if (!type2 || !length || *length < headerSize || !reader.Skip(*length - headerSize))
          return EFI_INVALID_PARAMETER;
        extensionBlocks_.emplace_back(package.begin() + blockStart, package.begin() + reader.Offset());
        break;
      }
      default:
        return EFI_INVALID_PARAMETER;
    }
  }
}

ImagePackage ImagePackage::Create() {
  // Encoding at once gives even an empty package a header and an END block.
  ImagePackage package;
  package.Encode();
  return package;
}

const StoredImage* ImagePackage::Find(EFI_IMAGE_ID id) const {
  auto it = images_.find(id);
  return it == images_.end() ? nullptr : &it->second;
}

EFI_IMAGE_ID ImagePackage::Append(ImageBitmap bitmap) {
  // New ids follow highestId_, which counts skipped ids as well, so gaps are not filled. 0 can
  // signal failure because ids start at 1.
  if (highestId_ == 0xFFFF) return 0;
  const auto id = static_cast<EFI_IMAGE_ID>(highestId_ + 1);
  images_[id] = {std::move(bitmap), {}};
  highestId_ = id;
  Encode();
  return id;
}

EFI_STATUS ImagePackage::Replace(EFI_IMAGE_ID id, ImageBitmap bitmap) {
  auto it = images_.find(id);
  if (it == images_.end()) return EFI_NOT_FOUND;
  // A JPEG or PNG image becomes a bitmap here, and its old encoded block is dropped.
  it->second = {std::move(bitmap), {}};
  Encode();
  return EFI_SUCCESS;
}

void ImagePackage::Encode() {
  // The header starts out zeroed, so the palette offset stays 0 unless a palette section is
  // written below.
  Bytes out(kHeaderSize);
  const UINT32 imageOffset = kHeaderSize;
  std::memcpy(out.data() + offsetof(EFI_HII_IMAGE_PACKAGE_HDR, ImageInfoOffset), &imageOffset, sizeof(imageOffset));
  // Extension blocks take no id, so putting them ahead of the images leaves the numbering
  // unchanged. They keep their order among themselves.
  for (const Bytes& block : extensionBlocks_) out.insert(out.end(), block.begin(), block.end());
  auto skip = [&out](unsigned gap) {
    while (gap > 0) {
      const unsigned step = std::min(gap, 0xFFFFu);
      AppendValue(out, EFI_HII_IIBT_SKIP2);
      AppendValue(out, static_cast<UINT16>(step));
      gap -= step;
    }
  };
  unsigned next = 1;
  for (const auto& [id, image] : images_) {
    // The map iterates in ascending id order, so the gap cannot be negative. After id 1, `next` is
    // 2; if id 5 follows, a skip of 3 covers 2 to 4.
    skip(id - next);
    next = id + 1u;
    if (!image.bitmap) {
      out.insert(out.end(), image.encodedBlock.begin(), image.encodedBlock.end());
      continue;
    }
    AppendValue(out, image.bitmap->transparent ? EFI_HII_IIBT_IMAGE_24BIT_TRANS : EFI_HII_IIBT_IMAGE_24BIT);
    AppendValue(out, image.bitmap->width);
    AppendValue(out, image.bitmap->height);
    for (const auto& pixel : image.bitmap->pixels) AppendValue(out, EFI_HII_RGB_PIXEL{pixel.Blue, pixel.Green, pixel.Red});
  }
  // Skipped ids after the last image are written too: highestId_ = 9 with next = 6 skips 4.
  // Otherwise a reparsed package would hand those ids out again.
  if (highestId_ >= next) skip(highestId_ + 1u - next);
  AppendValue(out, EFI_HII_IIBT_END);
  if (!paletteInfo_.empty()) {
    // The palettes follow the END block, so their offset is known only now.
    const auto paletteOffset = static_cast<UINT32>(out.size());
    std::memcpy(out.data() + offsetof(EFI_HII_IMAGE_PACKAGE_HDR, PaletteInfoOffset), &paletteOffset,
                sizeof(paletteOffset));
    out.insert(out.end(), paletteInfo_.begin(), paletteInfo_.end());
  }
  // The header goes in last because it needs the final size.
  WritePackageHeader(out.data(), EFI_HII_PACKAGE_IMAGES, static_cast<UINT32>(out.size()));
  bytes_ = std::move(out);
}

}  // namespace host::hii
