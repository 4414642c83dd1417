// Damaged FAT images are refused or fail with an error, never crash or hang.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/storage/fat_image.h"

namespace {

using namespace storage_test;

// Builds a sound FAT image with the host tools, overwrites or cuts part of it, and mounts the
// result in a freshly restarted storage stack. AttachAndWalk then plays the part of a curious
// reader, visiting what the volume offers while tolerating errors. Boot sector damage and
// truncation must stop the mount, broken cluster chains must let it mount but fail the read, and
// random noise may do either. Restart has to come before each new image, or a volume from an
// earlier round could be mistaken for the current one.
class DamagedImageTest : public StorageTest {
 protected:
  // Attaches the image and, if a file system came up, walks it: every directory listed and
  // every file read. Returns whether the volume was mounted.
  bool AttachAndWalk(const std::filesystem::path& image) {
    host::ImageAttachment attachment;
    attachment.file = image;
    // Refusal can show at either of two stages: the attach fails, or the disk attaches but no file
    // system appears on it. Both count as not mounted.
    if (stack->AttachImage(attachment) != EFI_SUCCESS) return false;
    std::vector<EFI_HANDLE> fs = FileSystems();
    if (fs.empty()) return false;
    EFI_FILE_PROTOCOL* root = OpenRoot(fs.back());
    if (!root) return false;
    Walk(root, 0);
    root->Close(root);
    return true;
  }

  // Damaged directories can contain themselves or never end, so depth, entries per directory and
  // reads per file all have limits. A limit that is reached ends that part of the walk quietly.
  void Walk(EFI_FILE_PROTOCOL* dir, int depth) {
    if (depth > 8) return;
    std::vector<uint8_t> buffer(4096);
    for (int entries = 0; entries < 10000; ++entries) {
      UINTN size = buffer.size();
      // Size zero marks the end of the directory, and an error ends this listing too.
      if (dir->Read(dir, &size, buffer.data()) != EFI_SUCCESS || size == 0) return;
      auto* info = reinterpret_cast<EFI_FILE_INFO*>(buffer.data());
      const std::u16string name = info->FileName;
      // Following these would walk back into the same directory or its parent until the depth
      // limit.
      if (name == u"." || name == u"..") continue;
      EFI_FILE_PROTOCOL* child = nullptr;
      // A damaged entry may be listed but not open; the walk goes on to its neighbours.
      if (dir->Open(dir, &child, name.c_str(), EFI_FILE_MODE_READ, 0) != EFI_SUCCESS) continue;
      if (info->Attribute & EFI_FILE_DIRECTORY) {
        Walk(child, depth + 1);
      } else {
        std::vector<uint8_t> data(1 << 16);
        for (int chunks = 0; chunks < 1000; ++chunks) {
          UINTN n = data.size();
          if (child->Read(child, &n, data.data()) != EFI_SUCCESS || n == 0) break;
        }
      }
      child->Close(child);
    }
  }

  // A FAT16 volume with a directory and a multi-cluster file.
  std::filesystem::path Sample(const std::string& name, int fatBits = 16) {
    // FAT32 needs at least 65525 clusters. One sector per cluster on 80 MiB gives well over that,
    // while the FAT16 image can stay at 16 MiB.
    const std::filesystem::path image =
        MakeFatImage(dir, {name.c_str(), fatBits, fatBits == 32 ? 80 : 16, fatBits == 32 ? "-s 1" : ""});
    WriteHostFile(dir / "payload.bin", Pattern(50000, 1));
    EXPECT_EQ(RunCommand(Mtools("mmd -i " + image.string() + " ::/folder")).exitCode, 0);
    EXPECT_EQ(RunCommand(Mtools("mcopy -i " + image.string() + " " + (dir / "payload.bin").string() +
                                " ::/folder/payload.bin"))
                  .exitCode,
              0);
    return image;
  }

  static void Poke(const std::filesystem::path& file, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both input and output keeps the existing contents; output alone would empty the
    // file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  TempDir dir;
};

TEST_F(DamagedImageTest, BrokenBootSectorsAreRefused) {
  struct Damage {
    const char* what;
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  // Offsets are those of the FAT boot sector, with values stored low byte first: {0x01, 0x03} is
  // 769 bytes per sector. 0xFFFF sectors would be nearly 32 MiB, twice the image.
  const Damage damages[] = {
      {"no boot signature", 510, {0, 0}},
      {"no jump", 0, {0}},
      {"zero bytes per sector", 11, {0, 0}},
      {"odd bytes per sector", 11, {0x01, 0x03}},
      {"three sectors per cluster", 13, {3}},
      {"no reserved sectors", 14, {0, 0}},
      {"no FATs", 16, {0}},
      {"no FAT size", 22, {0, 0}},
      {"more sectors than the image", 19, {0xFF, 0xFF}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Restart();
    const std::filesystem::path image = Sample("boot");
    Poke(image, d.offset, d.bytes);
    EXPECT_FALSE(AttachAndWalk(image));
  }
}

TEST_F(DamagedImageTest, TruncatedImagesAreRefused) {
  for (int fatBits : {16, 32}) {
    SCOPED_TRACE(fatBits);
    Restart();
    const std::filesystem::path image = Sample("truncated", fatBits);
    // The boot sector still states the full size, so the volume claims sectors that the file no
    // longer has.
    std::filesystem::resize_file(image, std::filesystem::file_size(image) / 2);
    EXPECT_FALSE(AttachAndWalk(image));
  }
}

TEST_F(DamagedImageTest, FatTablesWithLoopsOrWildLinksFailTheReads) {
  struct Damage {
    const char* what;
    // Left empty for the loop case, where the entry is filled in below with its own cluster
    // number.
    std::vector<uint8_t> entry;  // written over the payload's first FAT entries in every copy
  };
  const Damage damages[] = {
      {"a loop back to itself", {}},
      {"a free link", {0x00, 0x00}},
      {"a link past the volume", {0xF0, 0xFF}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Restart();
    const std::filesystem::path image = Sample("chains");
    std::vector<uint8_t> boot = ReadHostFile(image);
    // Sectors before the first FAT, and sectors per FAT: together they locate both copies of the
    // table.
    const uint16_t reserved = uint16_t(boot[14] | (boot[15] << 8));
    const uint16_t fatSectors = uint16_t(boot[22] | (boot[23] << 8));
    // The payload's chain starts at cluster 4 (cluster 3 is the folder); break it at entry 5.
    for (int copy = 0; copy < 2; ++copy) {
      // A FAT16 entry is 2 bytes, so entry 5 is 10 bytes into each copy. Both copies are damaged
      // so that neither can stand in for the other.
      const uint64_t entry5 = (uint64_t(reserved) + copy * fatSectors) * 512 + 5 * 2;
      // 0x0005 in entry 5 makes cluster 5 its own successor. 0xFFF0 is far beyond the last cluster
      // but below the end-of-chain marks, so it cannot pass for a normal end.
      Poke(image, entry5, d.entry.empty() ? std::vector<uint8_t>{0x05, 0x00} : d.entry);
    }
    ASSERT_TRUE(AttachAndWalk(image));  // the walk ends instead of spinning
    EFI_FILE_PROTOCOL* root = OpenRoot(FileSystems().back());
    std::vector<uint8_t> bytes;
    // Clusters 4 and 5 are still reachable, but the read must report corruption and not pass off a
    // short file as complete.
    EXPECT_EQ(ReadFile(root, u"\\folder\\payload.bin", bytes), EFI_VOLUME_CORRUPTED);
    root->Close(root);
  }
}

TEST_F(DamagedImageTest, RandomGarbageNeverCrashes) {
  // Odd seeds use FAT16 and even ones FAT32. The seed also picks the noise and where it lands, and
  // the trace names it so a failure can be repeated.
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    Restart();
    const std::filesystem::path image = Sample("garbage", seed % 2 ? 16 : 32);
    // Scramble the FATs and the root region.
    std::vector<uint8_t> noise = Pattern(64 * 1024, seed);
    // The noise covers 128 sectors, starting at sector 1 for seeds divisible by 3 and at sector 4
    // for the others.
    Poke(image, 512 * (seed % 3 == 0 ? 1 : 4), noise);
    Poke(image, 512 * 64 + seed * 4096, noise);
    // Some seeds also scramble the boot sector's fields (not its jump or signature).
    if (seed % 4 == 0) Poke(image, 11, std::vector<uint8_t>(noise.begin(), noise.begin() + 79));
    // The result is ignored, since mounting and refusing are both acceptable; the test is that the
    // call returns.
    AttachAndWalk(image);
  }
}

}  // namespace
