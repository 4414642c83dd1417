#include "platform/host/storage/fat/fat_format.h"

#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace host::fat {
namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kReservedSectors = 32;
constexpr uint32_t kFatCount = 2;
constexpr uint32_t kFsInfoSector = 1;
constexpr uint32_t kBackupBootSector = 6;
constexpr uint32_t kRootCluster = 2;

void Put16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF, p[1] = v >> 8; }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Sectors per cluster: the smallest power of two that keeps the count of clusters within FAT32.
uint32_t ClusterSectors(uint64_t sectors) {
  uint32_t perCluster = 1;
  while (perCluster < 64 && sectors / perCluster > 0x0FFFFFF0u) perCluster *= 2;
  return perCluster;
}

}  // namespace

EFI_STATUS FormatFat32(ByteStore& store, uint64_t bytes, std::string_view label) {
  const uint64_t sectors = bytes / kSector;
  if (bytes < kMinFat32Bytes || sectors > 0xFFFFFFFFu || label.size() > 11) return EFI_INVALID_PARAMETER;
  const uint32_t perCluster = ClusterSectors(sectors);
  // Room for one FAT entry per cluster the rest of the volume could hold (an upper bound).
  const uint64_t clusterBound = (sectors - kReservedSectors) / perCluster + 2;
  const uint32_t fatSectors = static_cast<uint32_t>((clusterBound * 4 + kSector - 1) / kSector);
  const uint64_t dataSectors = sectors - kReservedSectors - uint64_t(kFatCount) * fatSectors;
  const uint32_t clusters = static_cast<uint32_t>(dataSectors / perCluster);
  if (clusters < 65525) return EFI_INVALID_PARAMETER;

  std::array<char, 11> name;
  name.fill(' ');
  for (size_t i = 0; i < label.size(); ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[i])));
  if (label.empty()) std::memcpy(name.data(), "NO NAME    ", 11);

  std::array<uint8_t, kSector> boot{};
  boot[0] = 0xEB, boot[1] = 0x58, boot[2] = 0x90;
  std::memcpy(&boot[3], "VELKSIM ", 8);
  Put16(&boot[11], kSector);
  boot[13] = static_cast<uint8_t>(perCluster);
  Put16(&boot[14], kReservedSectors);
  boot[16] = kFatCount;
  boot[21] = 0xF8;  // fixed media
  Put16(&boot[24], 32);  // sectors per track and heads: a conventional geometry
  Put16(&boot[26], 64);
  Put32(&boot[32], static_cast<uint32_t>(sectors));
  Put32(&boot[36], fatSectors);
  Put32(&boot[44], kRootCluster);
  Put16(&boot[48], kFsInfoSector);
  Put16(&boot[50], kBackupBootSector);
  boot[64] = 0x80;
  boot[66] = 0x29;
  Put32(&boot[67], static_cast<uint32_t>(sectors * 2654435761u));  // a volume id that follows the size
  std::memcpy(&boot[71], name.data(), 11);
  std::memcpy(&boot[82], "FAT32   ", 8);
  boot[510] = 0x55, boot[511] = 0xAA;

  std::array<uint8_t, kSector> info{};
  Put32(&info[0], 0x41615252);
  Put32(&info[484], 0x61417272);
  Put32(&info[488], clusters - 1);  // the root directory holds one
  Put32(&info[492], kRootCluster + 1);
  Put32(&info[508], 0xAA550000);

  // The first FAT sector: media and end-of-chain marks, then the root directory's one cluster.
  std::array<uint8_t, kSector> fatStart{};
  Put32(&fatStart[0], 0x0FFFFFF8);
  Put32(&fatStart[4], 0x0FFFFFFF);
  Put32(&fatStart[8], 0x0FFFFFFF);

  // The root directory's first entry is the volume label.
  std::vector<uint8_t> root(uint64_t(perCluster) * kSector, 0);
  std::memcpy(root.data(), name.data(), 11);
  root[11] = 0x08;

  const std::vector<uint8_t> zeros(kSector, 0);
  EFI_STATUS status = EFI_SUCCESS;
  auto write = [&](uint64_t sector, const void* data, size_t size) {
    if (!EFI_ERROR(status)) status = store.Write(sector * kSector, size, data);
  };
  for (uint32_t s = 0; s < kReservedSectors; ++s) write(s, zeros.data(), kSector);
  for (uint32_t copy = 0; copy < 2; ++copy) {
    write(copy * kBackupBootSector, boot.data(), kSector);
    write(copy * kBackupBootSector + kFsInfoSector, info.data(), kSector);
  }
  for (uint32_t f = 0; f < kFatCount; ++f) {
    const uint64_t first = kReservedSectors + uint64_t(f) * fatSectors;
    for (uint32_t s = 0; s < fatSectors; ++s) write(first + s, s == 0 ? fatStart.data() : zeros.data(), kSector);
  }
  write(kReservedSectors + uint64_t(kFatCount) * fatSectors, root.data(), root.size());
  if (!EFI_ERROR(status)) status = store.Flush();
  return status;
}

}  // namespace host::fat
