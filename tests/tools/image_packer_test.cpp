// Image packer: pixel order and pack layout, lookup by number, and the UI's packed pictures
// having the sizes their strips of frames need.
#include <gtest/gtest.h>

#include <filesystem>

#include "hii/mUiImages.h"
#include "tools/imagepack/image_pack.h"
#include "tools/imagepack/image_pack_format.h"

using namespace velk::tools;

namespace {

RgbaImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  RgbaImage img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, a});
  return img;
}

}  // namespace

TEST(ImagePacker, PacksBgraPixelsFoundByNumber) {
  std::map<uint32_t, RgbaImage> images;
  images[9] = Solid(3, 1, 0x11, 0x22, 0x33, 0x44);
  images[2] = Solid(1, 2, 0xAA, 0xBB, 0xCC, 0xFF);
  std::vector<uint8_t> pack = BuildImagePack(images);
  const UI_IMAGE_PACK_ENTRY* e = UiImagePackFind(pack.data(), pack.size(), 9);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Width, 3);
  EXPECT_EQ(e->Height, 1);
  EXPECT_EQ(e->Offset % 4, 0u);
  const uint8_t* px = pack.data() + e->Offset;
  EXPECT_EQ((std::vector<uint8_t>(px, px + 4)), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));  // B G R A
  e = UiImagePackFind(pack.data(), pack.size(), 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(pack[e->Offset], 0xCC);
  EXPECT_EQ(UiImagePackFind(pack.data(), pack.size(), 5), nullptr);
  // A truncated or foreign pack gives nothing rather than pixels beyond its end.
  EXPECT_EQ(UiImagePackFind(pack.data(), pack.size() - 1, 9), nullptr);
  pack[0] ^= 1;
  EXPECT_EQ(UiImagePackFind(pack.data(), pack.size(), 2), nullptr);
}

TEST(ImagePacker, PngRoundTripAndAlphaFromRed) {
  auto path = std::filesystem::temp_directory_path() / "velk_image_packer_test.png";
  RgbaImage img = Solid(2, 2, 10, 20, 30, 40);
  WritePng(path.string(), img);
  RgbaImage back = ReadPng(path.string());
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(back.rgba, img.rgba);
  RgbaImage masked = WithAlphaFromRed(img, Solid(2, 2, 0x80, 0, 0, 0xFF));
  EXPECT_EQ(masked.At(1, 1)[3], 0x80);
  EXPECT_EQ(masked.At(1, 1)[0], 10);
  EXPECT_THROW(WithAlphaFromRed(img, Solid(1, 2, 0, 0, 0, 0)), std::runtime_error);
  EXPECT_THROW(ReadPng(path.string() + ".missing"), std::runtime_error);
  RgbaImage sheet = ContactSheet({{0, img}, {1, Solid(2000, 3, 0, 0, 0, 255)}});
  EXPECT_GE(sheet.width, 2000);  // an image wider than the sheet gets a row of its own
}

TEST(ImagePacker, UiPicturesHaveTheSizesTheirFramesNeed) {
  auto find = [](uint32_t n) { return UiImagePackFind(mUiImages, mUiImagesSize, n); };
  for (uint32_t n = 0; n <= 13; ++n) ASSERT_NE(find(n), nullptr) << "image " << n;
  EXPECT_EQ(find(3)->Width, 1024);  // full-screen background
  EXPECT_EQ(find(3)->Height, 768);
  EXPECT_EQ(find(0)->Height % 4, 0);  // back arrow: four frames stacked
  EXPECT_EQ(find(5)->Height % 3, 0);  // three frames stacked
  EXPECT_EQ(find(6)->Height % 3, 0);  // help icon: three frames stacked
  EXPECT_EQ(find(8)->Width % 3, 0);   // button faces: three frames side by side
  EXPECT_EQ(find(12)->Height % 2, 0);  // two frames stacked
  EXPECT_EQ(find(9)->Height, 8);       // progress strip height
  EXPECT_EQ(find(10)->Height, 8);
  for (auto [image, source] : {std::pair{6u, 7u}, std::pair{12u, 13u}}) {
    EXPECT_EQ(find(image)->Width, find(source)->Width);
    EXPECT_EQ(find(image)->Height, find(source)->Height);
  }
  // The help icon's alpha source is opaque at the centre of each frame and clear in a corner.
  const UI_IMAGE_PACK_ENTRY* mask = find(7);
  const uint8_t* px = mUiImages + mask->Offset;
  int frame = mask->Height / 3;
  for (int f = 0; f < 3; ++f) {
    int centre = ((f * frame + frame / 2) * mask->Width + mask->Width / 2) * 4;
    int corner = (f * frame * mask->Width) * 4;
    EXPECT_EQ(px[centre + 2], 0xFF) << "frame " << f;  // red
    EXPECT_EQ(px[corner + 2], 0x00) << "frame " << f;
  }
  // The accent blue appears in the back arrow.
  const UI_IMAGE_PACK_ENTRY* arrow = find(0);
  bool accent = false;
  for (size_t i = 0; i < size_t{arrow->Width} * arrow->Height * 4; i += 4) {
    const uint8_t* p = mUiImages + arrow->Offset + i;
    accent |= p[0] == 0xD6 && p[1] == 0x96 && p[2] == 0x00;
  }
  EXPECT_TRUE(accent);
}
