// An empty FAT32 volume made by the platform's formatter is accepted by the real tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/storage/fat/fat_format.h"
#include "platform/host/storage/image_file_store.h"
#include "tests/storage/fat_image.h"

namespace {

using namespace storage_test;

EFI_STATUS Format(const std::filesystem::path& image, uint64_t bytes, const char* label) {
  std::ofstream(image, std::ios::binary | std::ios::trunc).close();
  std::filesystem::resize_file(image, bytes);
  uint64_t size = 0;
  auto store = host::ImageFileStore::Open(image, false, &size);
  EXPECT_TRUE(store);
  return store ? host::fat::FormatFat32(*store, bytes, label) : EFI_NOT_FOUND;
}

TEST(FatFormat, MakesAVolumeThatFsckAndMtoolsAccept) {
  TempDir dir;
  for (const uint64_t mib : {64u, 300u}) {
    SCOPED_TRACE(mib);
    const std::filesystem::path image = dir / "fresh.img";
    ASSERT_EQ(Format(image, mib << 20, "velk_aed"), EFI_SUCCESS);
    const CommandResult fsck = RunCommand("fsck.fat -n " + image.string());
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_NE(fsck.output.find(": 1 files, 1/"), std::string::npos) << "the label, and the root in one cluster: " << fsck.output;
    const CommandResult listing = RunCommand(Mtools("mdir -i " + image.string() + " ::"));
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("Volume in drive : is VELK_AED"), std::string::npos) << listing.output;
    const CommandResult copied = RunCommand(Mtools("mcopy -i " + image.string() + " " + image.string() + " ::/self.img"));
    EXPECT_NE(copied.exitCode, 0) << "a volume cannot hold an image of its own size";
  }
}

TEST(FatFormat, RefusesWhatFat32CannotBe) {
  TempDir dir;
  EXPECT_EQ(Format(dir / "small.img", 32u << 20, "SMALL"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Format(dir / "label.img", 64u << 20, "TWELVE_CHARS"), EFI_INVALID_PARAMETER);
}

}  // namespace
