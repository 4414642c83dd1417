#include <gtest/gtest.h>

#include <vector>

#include "platform/host/hii/hii_services.h"
#include "tests/hii/package_builder.h"
#include "uefi/protocol/graphics_output.h"
#include "uefi/protocol/hii_database.h"
#include "uefi/protocol/hii_image.h"

using namespace hii_test;

// Found by the standard algorithms through the pixel type's own (global) namespace.
bool operator==(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& a, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& b) {
  // Reserved takes part, so a decoder that leaves a stray value there fails the pixel comparisons.
  return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red && a.Reserved == b.Reserved;
}

namespace {

constexpr EFI_GUID kImages = {0x13572468, 0xaaaa, 0xbbbb, {1, 3, 5, 7, 2, 4, 6, 8}};
constexpr EFI_GUID kCopy = {0x24681357, 0xcccc, 0xdddd, {2, 4, 6, 8, 1, 3, 5, 7}};

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;
// The value of a transparent pixel. `kBlack` is 1,1,1 and not zero, so an undrawn or transparent
// pixel cannot pass for a black one.
constexpr Pixel kOff = {0, 0, 0, 0};
constexpr Pixel kBlack = {0x01, 0x01, 0x01, 0};
constexpr Pixel kWhite = {0xff, 0xff, 0xff, 0};
constexpr Pixel kRed = {0x00, 0x00, 0xff, 0};

// Appends three bytes in blue, green, red order; Reserved is not stored in the package.
void PutRgb(Bytes& b, const Pixel& p) { b.insert(b.end(), {p.Blue, p.Green, p.Red}); }

// An image package: header, the blocks, END, then one palette {black, white, red}.
Bytes ImagePackage(const Bytes& blocks) {
  // The 12 bytes are the package header, the offset of the image blocks and the offset of the
  // palettes, all filled in later.
  Bytes package(12);
  Put32Into(package, 4, 12);
  package.insert(package.end(), blocks.begin(), blocks.end());
  package.push_back(EFI_HII_IIBT_END);
  // The palettes start right after the END block, so this offset can be set only now, before
  // anything more is appended. With no blocks it would be 13.
  Put32Into(package, 8, static_cast<UINT32>(package.size()));
  // One palette follows, then its size in bytes: 3 colours of 3 bytes make 9. Image blocks number
  // palettes from 1, while colours inside a palette count from 0: black 0, white 1, red 2.
  Put16(package, 1);
  Put16(package, 9);
  for (const Pixel& p : {kBlack, kWhite, kRed}) PutRgb(package, p);
  // Must come last, because the header records the package's final size.
  SetHeader(package, EFI_HII_PACKAGE_IMAGES);
  return package;
}

// 1: 1-bit 3x2, 2: transparent 4-bit 3x1, 3: skipped, 4: 8-bit 2x1, 5: 24-bit 1x1, 6: copy of 5, 7: PNG.
Bytes SampleBlocks() {
  // After the palette number come width and height as 16-bit little-endian values. Pixels run from
  // the high bit down and each row starts on a new byte: 101 is white, black, white and 010 is
  // black, white, black.
  Bytes b = {EFI_HII_IIBT_IMAGE_1BIT, 1, 3, 0, 2, 0, 0b10100000, 0b01000000};
  // Two pixels per byte, high half first: 1, 2, 0 is white, red and colour 0, which a transparent
  // image shows as off and not as black. The last half byte is padding.
  b.insert(b.end(), {EFI_HII_IIBT_IMAGE_4BIT_TRANS, 1, 3, 0, 1, 0, 0x12, 0x00});
  // Uses up id 3 without an image, so the next block is number 4.
  b.insert(b.end(), {EFI_HII_IIBT_SKIP1, 1});
  b.insert(b.end(), {EFI_HII_IIBT_IMAGE_8BIT, 1, 2, 0, 1, 0, 2, 1});
  // 24-bit pixels hold their colour directly, so the block has no palette byte; width follows the
  // type at once.
  b.insert(b.end(), {EFI_HII_IIBT_IMAGE_24BIT, 1, 0, 1, 0, 3, 2, 1});
  b.insert(b.end(), {EFI_HII_IIBT_DUPLICATE, 5, 0});
  // A 32-bit length of 3, then that many bytes. They need not form a valid picture, because the
  // database stores the block without decoding it.
  b.insert(b.end(), {EFI_HII_IIBT_IMAGE_PNG, 3, 0, 0, 0, 0x89, 'P', 'N'});
  return b;
}

class HiiImages : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallHiiServices(platform);
    bs = platform.BootServices();
    ASSERT_EQ(bs->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&database)),
              EFI_SUCCESS);
    ASSERT_EQ(bs->LocateProtocol(&EFI_HII_IMAGE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&images)),
              EFI_SUCCESS);
    ASSERT_EQ(database->NewPackageList(database, AsList(PackageList(kImages, {ImagePackage(SampleBlocks())})), nullptr,
                                       &handle),
              EFI_SUCCESS);
  }
  struct Fetched {
    EFI_STATUS status;
    UINT32 flags;
    UINT16 width, height;
    std::vector<Pixel> pixels;
  };
  Fetched Get(EFI_HII_HANDLE list, EFI_IMAGE_ID id) {
    EFI_IMAGE_INPUT image{};
    // Braced initialisers are evaluated from left to right, so `GetImage` fills `image` before its
    // flags and sizes are read. The status must therefore stay the first member of `Fetched`.
    Fetched f{images->GetImage(images, list, id, &image), image.Flags, image.Width, image.Height, {}};
    if (f.status == EFI_SUCCESS) {
      f.pixels.assign(image.Bitmap, image.Bitmap + image.Width * image.Height);
      // The bitmap belongs to the caller after a successful call. Without this the allocation
      // count at the end of a test would not match.
      bs->FreePool(image.Bitmap);
    }
    return f;
  }
  host::Platform platform;
  EFI_BOOT_SERVICES* bs = nullptr;
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  EFI_HII_IMAGE_PROTOCOL* images = nullptr;
  EFI_HII_HANDLE handle = nullptr;
};

TEST_F(HiiImages, EveryBitmapBlockDecodes) {
  const size_t poolBefore = platform.OutstandingPoolAllocations();
  const Fetched one = Get(handle, 1);
  ASSERT_EQ(one.status, EFI_SUCCESS);
  EXPECT_EQ(one.width, 3);
  EXPECT_EQ(one.height, 2);
  EXPECT_EQ(one.pixels, (std::vector<Pixel>{kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}));
  const Fetched two = Get(handle, 2);
  EXPECT_EQ(two.flags, EFI_IMAGE_TRANSPARENT);
  // Index 0 would be black in an opaque image; here it comes out as `kOff`.
  EXPECT_EQ(two.pixels, (std::vector<Pixel>{kWhite, kRed, kOff}));
  EXPECT_EQ(Get(handle, 4).pixels, (std::vector<Pixel>{kRed, kWhite}));
  EXPECT_EQ(Get(handle, 5).pixels, (std::vector<Pixel>{{3, 2, 1, 0}}));
  EXPECT_EQ(Get(handle, 6).pixels, (std::vector<Pixel>{{3, 2, 1, 0}}));
  // A skipped id is reported like one past the end (8). Id 7 exists but cannot be decoded, hence
  // the different status.
  EXPECT_EQ(Get(handle, 3).status, EFI_NOT_FOUND);
  EXPECT_EQ(Get(handle, 7).status, EFI_UNSUPPORTED);  // PNG: no decoder here
  EXPECT_EQ(Get(handle, 8).status, EFI_NOT_FOUND);
  EXPECT_EQ(Get(nullptr, 1).status, EFI_NOT_FOUND);
  // Neither the successful fetches nor the failed ones may leave pool memory behind.
  EXPECT_EQ(platform.OutstandingPoolAllocations(), poolBefore);
}

TEST_F(HiiImages, MalformedImagePackagesAreRefused) {
  // Each block list would get id 1. The palette has 3 colours, so index 7 is out of range; palette
  // numbers start at 1 and just one exists, so 0 and 2 both fail. A 16x16 24-bit image needs 768
  // bytes, far more than the package holds. Id 2 is not defined yet when a duplicate at id 1 names
  // it.
  const struct {
    const char* what;
    Bytes blocks;
  } cases[] = {
      {"colour beyond the palette", {EFI_HII_IIBT_IMAGE_8BIT, 1, 1, 0, 1, 0, 7}},
      {"palette 0", {EFI_HII_IIBT_IMAGE_8BIT, 0, 1, 0, 1, 0, 1}},
      {"missing palette", {EFI_HII_IIBT_IMAGE_8BIT, 2, 1, 0, 1, 0, 1}},
      {"pixels past the package", {EFI_HII_IIBT_IMAGE_24BIT, 0x10, 0, 0x10, 0}},
      {"duplicate of a later id", {EFI_HII_IIBT_DUPLICATE, 2, 0}},
      {"unknown block", {0x44}},
  };
  for (const auto& c : cases) {
    EFI_HII_HANDLE h = nullptr;
    // Uses a list GUID the fixture has not registered, so a refusal comes from the image data and
    // not from a repeated list.
    EXPECT_EQ(database->NewPackageList(database, AsList(PackageList(kCopy, {ImagePackage(c.blocks)})), nullptr, &h),
              EFI_INVALID_PARAMETER)
        << c.what;
  }
}

TEST_F(HiiImages, NewAndSetImageSurviveExport) {
  Pixel pixels[2] = {kRed, kOff};
  EFI_IMAGE_INPUT input{EFI_IMAGE_TRANSPARENT, 2, 1, pixels};
  EFI_IMAGE_ID id = 0;
  ASSERT_EQ(images->NewImage(images, handle, &id, &input), EFI_SUCCESS);
  // The sample blocks occupy ids 1 to 7, the skipped one included, so the new image gets the next
  // number.
  EXPECT_EQ(id, 8);
  Pixel white = kWhite;
  // Smaller than the 3x2 image it replaces and without transparency, so the block has to change
  // size and kind.
  EFI_IMAGE_INPUT replacement{0, 1, 1, &white};
  ASSERT_EQ(images->SetImage(images, handle, 1, &replacement), EFI_SUCCESS);
  // Replacing needs an existing image; a skipped id cannot be filled this way.
  EXPECT_EQ(images->SetImage(images, handle, 3, &replacement), EFI_NOT_FOUND);
  EXPECT_EQ(images->NewImage(images, handle, nullptr, &input), EFI_INVALID_PARAMETER);

  UINTN size = 0;
  ASSERT_EQ(database->ExportPackageLists(database, handle, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  Bytes exported(size);
  ASSERT_EQ(database->ExportPackageLists(database, handle, &size,
                                         reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(exported.data())),
            EFI_SUCCESS);
  // The list GUID is the first 16 bytes of the export. Overwriting it turns the copy into a
  // different list, so it can be registered beside the original.
  std::memcpy(exported.data(), &kCopy, sizeof(kCopy));
  EFI_HII_HANDLE copy = nullptr;
  ASSERT_EQ(database->NewPackageList(database, AsList(exported), nullptr, &copy), EFI_SUCCESS);
  EXPECT_EQ(Get(copy, 1).pixels, std::vector<Pixel>{kWhite});
  // The neighbours of the replaced block keep their ids and pixels. The gap at 3 and the undecoded
  // PNG at 7 have to survive the round trip as well.
  EXPECT_EQ(Get(copy, 2).pixels, (std::vector<Pixel>{kWhite, kRed, kOff}));
  EXPECT_EQ(Get(copy, 3).status, EFI_NOT_FOUND);
  EXPECT_EQ(Get(copy, 7).status, EFI_UNSUPPORTED);
  const Fetched added = Get(copy, 8);
  EXPECT_EQ(added.flags, EFI_IMAGE_TRANSPARENT);
  EXPECT_EQ(added.pixels, (std::vector<Pixel>{kRed, kOff}));

  // A list without images gets an image package of its own.
  EFI_HII_HANDLE bare = nullptr;
  // The list GUID is already in use here, so a different driver handle keeps the two lists apart.
  ASSERT_EQ(database->NewPackageList(database, AsList(PackageList(kImages, {})), reinterpret_cast<EFI_HANDLE>(9), &bare),
            EFI_SUCCESS);
  ASSERT_EQ(images->NewImage(images, bare, &id, &replacement), EFI_SUCCESS);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Get(bare, 1).pixels, std::vector<Pixel>{kWhite});
}

TEST_F(HiiImages, DrawingHonoursTransparencyAndClips) {
  const size_t poolBefore = platform.OutstandingPoolAllocations();
  // Image 2 (white, red, off) into a new output at (1, 1).
  EFI_IMAGE_OUTPUT* out = nullptr;
  // With a null output the call allocates one just large enough for offset plus image: 1 + 3 wide
  // and 1 + 1 high. Pixels the image does not cover stay off.
  ASSERT_EQ(images->DrawImageId(images, EFI_HII_DRAW_FLAG_DEFAULT, handle, 2, &out, 1, 1), EFI_SUCCESS);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Width, 4);
  EXPECT_EQ(out->Height, 2);
  std::vector<Pixel> drawn(out->Image.Bitmap, out->Image.Bitmap + 8);
  EXPECT_EQ(drawn, (std::vector<Pixel>{kOff, kOff, kOff, kOff, kOff, kWhite, kRed, kOff}));
  // The bitmap and the structure around it are two separate pool allocations, and the caller owns
  // both.
  bs->FreePool(out->Image.Bitmap);
  bs->FreePool(out);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), poolBefore);

  // Onto an existing 2x2 bitmap at (1, 0): clipped; the off pixel keeps the background
  // unless drawing is forced opaque.
  const struct {
    EFI_HII_DRAW_FLAGS flags;
    UINTN x;
    std::vector<Pixel> expected;
  } cases[] = {
      {EFI_HII_DRAW_FLAG_DEFAULT, 1, {kBlack, kWhite, kBlack, kBlack}},
      {EFI_HII_DRAW_FLAG_DEFAULT, 0, {kWhite, kRed, kBlack, kBlack}},
      {EFI_HII_DRAW_FLAG_FORCE_TRANS, 5, {kBlack, kBlack, kBlack, kBlack}},
  };
  for (const auto& c : cases) {
    Pixel canvas[4] = {kBlack, kBlack, kBlack, kBlack};
    EFI_IMAGE_OUTPUT target{2, 2, {canvas}};
    EFI_IMAGE_OUTPUT* blt = &target;
    // The image is 3x1 and the canvas 2x2. At x = 1 just the white pixel fits, at x = 0 white and
    // red do, and at x = 5 nothing does, which still counts as success.
    ASSERT_EQ(images->DrawImageId(images, c.flags, handle, 2, &blt, c.x, 0), EFI_SUCCESS);
    EXPECT_EQ(std::vector<Pixel>(canvas, canvas + 4), c.expected) << c.x;
  }
  // Three pixels wide so the off pixel lands on the canvas, where forced opaque drawing writes it
  // over the black background.
  Pixel canvas[3] = {kBlack, kBlack, kBlack};
  EFI_IMAGE_OUTPUT target{3, 1, {canvas}};
  EFI_IMAGE_OUTPUT* blt = &target;
  ASSERT_EQ(images->DrawImageId(images, EFI_HII_DRAW_FLAG_FORCE_OPAQUE, handle, 2, &blt, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(std::vector<Pixel>(canvas, canvas + 3), (std::vector<Pixel>{kWhite, kRed, kOff}));
  EXPECT_EQ(images->DrawImageId(images, 0, handle, 2, nullptr, 0, 0), EFI_INVALID_PARAMETER);
  out = nullptr;
  // Direct drawing needs an output that names a screen, so a null one cannot be allocated on
  // demand as it is for a bitmap.
  EXPECT_EQ(images->DrawImageId(images, EFI_HII_DIRECT_TO_SCREEN_DRAW, handle, 2, &out, 0, 0), EFI_INVALID_PARAMETER);
}

// A 4x2 screen that keeps its pixels in memory.
struct FakeScreen {
  // Must stay the first member: `Blt` receives a pointer to it and casts that back to the whole
  // `FakeScreen`.
  EFI_GRAPHICS_OUTPUT_PROTOCOL gop;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info;
  std::vector<Pixel> pixels = std::vector<Pixel>(8, kBlack);

  // The screen has 4 pixels per row; the buffer is taken as rows of exactly `w` pixels, and the
  // stride argument is ignored. Only copies between buffer and screen are supported.
  static EFI_STATUS EFIAPI Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, Pixel* buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op,
                               UINTN sx, UINTN sy, UINTN dx, UINTN dy, UINTN w, UINTN h, UINTN) {
    auto& screen = *reinterpret_cast<FakeScreen*>(This);
    for (UINTN row = 0; row < h; ++row)
      for (UINTN col = 0; col < w; ++col) {
        if (op == EfiBltVideoToBltBuffer) buffer[(dy + row) * w + dx + col] = screen.pixels[(sy + row) * 4 + sx + col];
        else if (op == EfiBltBufferToVideo) screen.pixels[(dy + row) * 4 + dx + col] = buffer[(sy + row) * w + sx + col];
        else return EFI_UNSUPPORTED;
      }
    return EFI_SUCCESS;
  }
};

TEST_F(HiiImages, DrawingToTheScreenGoesThroughBlt) {
  FakeScreen screen{};
  screen.info.HorizontalResolution = 4;
  screen.info.VerticalResolution = 2;
  screen.mode.Info = &screen.info;
  screen.gop.Blt = FakeScreen::Blt;
  screen.gop.Mode = &screen.mode;
  // Width and height stay 0 here; the limits of the drawing come from the screen's mode
  // information.
  EFI_IMAGE_OUTPUT target{};
  target.Image.Screen = &screen.gop;
  EFI_IMAGE_OUTPUT* blt = &target;
  // Placed at (2, 1), the white pixel goes to index 1 * 4 + 2 = 6 and the red one to 7. The third
  // would fall beyond the right edge and is clipped.
  ASSERT_EQ(images->DrawImageId(images, EFI_HII_DIRECT_TO_SCREEN_DRAW, handle, 2, &blt, 2, 1), EFI_SUCCESS);
  EXPECT_EQ(screen.pixels, (std::vector<Pixel>{kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kRed}));
}

}  // namespace
