// velk-sim's storage as a user sees it: the RAM disk a driver made, saved with
// --save-ramdisk and checked with the real disk tools, and the device paths of the volumes
// of a platform description.
#include <algorithm>
#include <sstream>

#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

// Boots the simulator as a whole program and judges its storage from outside, through exit status,
// printed text and the image files it leaves in the work directory. One test follows a single RAM
// disk down through its layers, from partition table to FAT file system to file contents, each
// step using values read in the step before. Others pin when the image is saved. The rest feed
// volumes in through a JSON platform description and check the device paths printed for them, or
// the error that stops the boot.
constexpr const char* kFileText = "Written through EFI_FILE_PROTOCOL onto the recovery RAM disk.\r\n";

class VelkSimStorage : public VelkSimRunner {
 protected:
  // The test driver that creates the recovery RAM disk and writes files on it, alone.
  std::string RamDiskDriverDir() const { return (build_ / "test-drivers" / "ram-disk").string(); }
  // Runs in the work directory; the image paths passed in are absolute or quoted by the callers.
  RunResult Tool(const std::string& command) { return Shell(command, work_); }
  // The console shows long lines wrapped at 80 columns; this joins them again.
  static std::string Unwrapped(std::string text) {
    // This drops real line ends as well as wrapped ones, so the result suits substring searches
    // only, not checks of where a line begins or ends.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
  }
};

// The first and last sector of the one partition `sgdisk -p` lists, with its code and name.
struct GptPartition {
  // Counts rows, not partitions kept: with several rows the other fields hold the last one, so
  // check that count is 1 before using them.
  int count = 0;
  unsigned long long first = 0, last = 0;
  std::string code, name;
};

// Skips everything up to the column header starting with "Number", then reads each non-empty line
// after it as a partition row.
GptPartition ParseSgdiskPrint(const std::string& listing) {
  GptPartition p;
  std::istringstream lines(listing);
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Number")) {
      inTable = true;
    } else if (inTable && !line.empty()) {
      std::istringstream fields(line);
      std::string number, size, unit;
      // The size prints as two words, such as "100.0 MiB", so it takes two fields before the code.
      // The name is read up to its first space, which is enough for "os_boot".
      fields >> number >> p.first >> p.last >> size >> unit >> p.code >> p.name;
      ++p.count;
    }
  }
  return p;
}

TEST_F(VelkSimStorage, SavedRamDiskIsAGptDiskWithAFat32PartitionHoldingTheDriversFiles) {
  const std::string image = (work_ / "ram.img").string();
  RunResult r = Run({"boot", "--drivers", RamDiskDriverDir(), "--save-ramdisk", image});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_NE(r.out.find("RAM disk volume: writing the files: Success"), std::string::npos) << r.out;

  RunResult verify = Tool("sgdisk -v " + Quote(image));
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;

  RunResult print = Tool("sgdisk -p " + Quote(image));
  ASSERT_EQ(print.status, 0) << print.err;
  EXPECT_NE(print.out.find("Disk identifier (GUID): 48B70991-4135-4722-AFBB-6978619F4D78"), std::string::npos)
      << print.out;
  const GptPartition partition = ParseSgdiskPrint(print.out);
  ASSERT_EQ(partition.count, 1) << print.out;
  EXPECT_EQ(partition.code, "EF00");
  EXPECT_EQ(partition.name, "os_boot");
  RunResult info = Tool("sgdisk -i 1 " + Quote(image));
  EXPECT_NE(info.out.find("Partition unique GUID: 172645B4-1B04-4596-8FCD-F7D15079F188"), std::string::npos)
      << info.out;

  // fsck.fat takes the partition alone.
  const std::string fat = (work_ / "os_boot.img").string();
  // The last sector is inclusive, hence the added 1: sectors 2048 to 4095 are 2048 sectors.
  const unsigned long long sectors = partition.last - partition.first + 1;
  ASSERT_EQ(Tool("dd if=" + Quote(image) + " of=" + Quote(fat) + " bs=512 conv=sparse status=none skip=" +
                 std::to_string(partition.first) + " count=" + std::to_string(sectors))
                .status,
            0);
  RunResult fsck = Tool("fsck.fat -n -v " + Quote(fat));
  EXPECT_EQ(fsck.status, 0) << fsck.out << fsck.err;
  EXPECT_NE(fsck.out.find("32 bit entries"), std::string::npos) << "not FAT32:\n" << fsck.out;

  // mtools reads the tree in place, at the partition's byte offset.
  const std::string volume = Quote(image + "@@" + std::to_string(partition.first * 512));
  RunResult listing = Tool("mdir -/ -b -i " + volume + " ::");
  ASSERT_EQ(listing.status, 0) << listing.err;
  // An exact comparison, so a stray or missing entry fails as well as a misspelt one.
  EXPECT_EQ(listing.out,
            "::/EFI/\n::/EFI/Recovery Tools/\n::/EFI/Recovery Tools/Logs/\n::/EFI/Recovery Tools/Read me first.txt\n");
  RunResult text = Tool("mtype -i " + volume + " '::/EFI/Recovery Tools/Read me first.txt'");
  EXPECT_EQ(text.out, kFileText);
}

TEST_F(VelkSimStorage, RamDiskIsSavedWhenTheRunEndsWithAResetOrWithTheInputRunningOut) {
  // The RAM-disk driver first, then the driver that waits for a key (Enter resets).
  const fs::path drivers = work_ / "drivers";
  fs::create_directories(drivers);
  // The number at the start of each link name makes name order the same as the order wanted.
  fs::create_symlink(build_ / "test-drivers" / "ram-disk" / "RamDiskVolumeDriver.so", drivers / "1-ram-disk.so");
  fs::create_symlink(build_ / "test-drivers" / "KeyWaitDriver.so", drivers / "2-key-wait.so");
  // With Enter the machine resets and the run ends with 0; with an empty script the input runs out
  // at the key wait and the status is 3. The image must be written on both ways out.
  const struct {
    const char* keys;
    int status;
  } cases[] = {{"Enter", 0}, {"", 3}};
  for (const auto& c : cases) {
    const fs::path image = work_ / "ram.img";
    // Without this, the image from the first case could satisfy the check of the second.
    fs::remove(image);
    RunResult r = Run({"boot", "--drivers", drivers.string(), "--keys", c.keys, "--save-ramdisk", image.string()});
    EXPECT_EQ(r.status, c.status) << c.keys << ": " << r.err;
    RunResult verify = Tool("sgdisk -v " + Quote(image.string()));
    EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << c.keys << ": " << verify.out << verify.err;
  }
}

TEST_F(VelkSimStorage, SavingWithoutARamDiskFails) {
  const fs::path image = work_ / "ram.img";
  // The directory above "ram-disk" is used here, so the driver that creates the disk is not among
  // those loaded.
  RunResult r = Run({"boot", "--drivers", (build_ / "test-drivers").string(), "--keys", "Esc", "--save-ramdisk",
                     image.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no RAM disk was registered"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(image));
}

TEST_F(VelkSimStorage, VolumesCarryTheDevicePathsOfTheDescription) {
  // The block count is in KiB, so each image is 1 MiB, or 2048 sectors of 512 bytes. That is the
  // 0x800 length in the expected HD nodes.
  ASSERT_EQ(Tool("mkfs.fat -C -n RK_AED " + Quote((work_ / "rk_aed.img").string()) + " 1024").status, 0);
  for (const char* image : {"stick.img", "embedded.img"})
    ASSERT_EQ(Tool("mkfs.fat -C " + Quote((work_ / image).string()) + " 1024").status, 0);
  const fs::path config = work_ / "platform.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the simulator reads it.
  std::ofstream(config) << R"({"volumes": [
      {"image": "rk_aed.img",
       "partition": {"number": 4, "startLba": 409600, "signature": "11111111-2222-3333-4444-555555555555"}},
      {"image": "stick.img", "removable": true, "pci": {"device": 20, "function": 0},
       "usb": [{"port": 3}, {"port": 1, "interface": 2}], "partition": {"format": "mbr", "signature": "0xA1B2C3D4"}},
      {"image": "embedded.img", "readOnly": true, "pci": {"device": 28, "function": 4}}]})";
  RunResult r = Run({"boot", "--config", config.string(), "--drivers", RamDiskDriverDir()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string screen = Unwrapped(r.out);
  // The description is decimal and the paths are hexadecimal: startLba 409600 is 0x64000 and
  // device 20 is 0x14. Omitted values show their defaults: the first volume sits at Pci(0x17,0x0),
  // USB interface is 0, and the MBR partition is number 1 starting at sector 0x800.
  for (const char* path :
       {"file system: PciRoot(0x0)/Pci(0x17,0x0)/HD(4,GPT,11111111-2222-3333-4444-555555555555,0x64000,0x800)",
        "file system: PciRoot(0x0)/Pci(0x14,0x0)/USB(0x3,0x0)/USB(0x1,0x2)/HD(1,MBR,0xA1B2C3D4,0x800,0x800)"})
    EXPECT_NE(screen.find(path), std::string::npos) << path << "\nin:\n" << r.out;
  // A whole-disk image ends at its PCI node.
  EXPECT_NE(r.out.find("\nfile system: PciRoot(0x0)/Pci(0x1C,0x4)\n"), std::string::npos) << r.out;
}

TEST_F(VelkSimStorage, VolumesThatCannotBeAttachedFailTheBoot) {
  // 1049088 bytes is a whole number of 512-byte sectors but 256.125 blocks of 4096, so only the
  // blockSize in the description makes this image unfit.
  std::ofstream(work_ / "odd.img") << std::string(1024 * 1024 + 512, '\0');
  const fs::path config = work_ / "platform.json";
  std::ofstream(config) << R"({"volumes": [{"image": "odd.img", "blockSize": 4096}]})";
  RunResult r = Run({"boot", "--config", config.string(), "--drivers", (build_ / "test-drivers").string(), "--keys",
                     "Esc"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("odd.img cannot be attached: it is empty or not a whole number of 4096-byte blocks"),
            std::string::npos)
      << r.err;
}

}  // namespace
