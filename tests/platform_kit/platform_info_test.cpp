// The kit's platform information record, summarised from SMBIOS structure tables built here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace {

// One structure: formatted area (header included, Length = its size) and strings.
std::vector<UINT8> Structure(UINT8 type, std::vector<UINT8> formatted, const std::vector<std::string>& strings = {}) {
  formatted.insert(formatted.begin(), {type, 0, 0x00, 0x10});
  formatted[1] = static_cast<UINT8>(formatted.size());
  for (const std::string& s : strings) {
    formatted.insert(formatted.end(), s.begin(), s.end());
    formatted.push_back(0);
  }
  if (strings.empty()) formatted.push_back(0);
  formatted.push_back(0);
  return formatted;
}
std::vector<UINT8> Area(size_t size, std::vector<std::pair<size_t, UINT8>> bytes) {
  std::vector<UINT8> area(size - 4);
  for (auto [offset, value] : bytes) area[offset - 4] = value;
  return area;
}
std::vector<UINT8> Table(const std::vector<std::vector<UINT8>>& structures) {
  std::vector<UINT8> table;
  for (const auto& s : structures) table.insert(table.end(), s.begin(), s.end());
  return table;
}
std::vector<UINT8> RecordOf(const std::vector<UINT8>& table) {
  PLATFORM_INFO_RECORD record;
  EXPECT_EQ(KitPlatformRecordFromSmbios(table.data(), table.size(), &record), EFI_SUCCESS);
  return std::vector<UINT8>(record.Bytes, record.Bytes + sizeof record.Bytes);
}
std::vector<UINT8> Memory(UINT16 size, UINT32 extended = 0) {
  return Structure(17, Area(0x22, {{0x0C, size & 0xFF}, {0x0D, size >> 8}, {0x1C, extended & 0xFF},
                                   {0x1D, (extended >> 8) & 0xFF}, {0x1E, (extended >> 16) & 0xFF}}));
}
std::vector<UINT8> Processor(bool populated, UINT8 cores, UINT8 makerString, const std::vector<std::string>& strings) {
  return Structure(4, Area(0x30, {{0x07, makerString}, {0x18, populated ? 0x41 : 0x00}, {0x23, cores}}), strings);
}

TEST(KitPlatformInfo, SummarisesTheStructuresOfATable) {
  const auto table = Table({
      Structure(0, Area(0x1A, {{0x14, 3}, {0x15, 7}, {0x16, 0xFF}, {0x17, 0xFF}}), {"Vendor", "1.0"}),
      Structure(1, Area(0x1B, {{0x18, 6}}), {"Maker", "Product"}),
      Structure(2, Area(0x0F, {{0x0D, 0x0A}})),
      Structure(3, Area(0x16, {{0x05, 0x80 | 0x0A}})),
      Processor(true, 4, 2, {"CPU 0", "GenuineIntel"}),
      Processor(false, 8, 1, {"Empty socket"}),
      Processor(true, 2, 1, {"AuthenticAMD"}),
      Memory(0),                   // empty slot
      Memory(2048),                // MiB
      Memory(0x8000 | 4096),       // KiB units: 4 MiB
      Memory(0x7FFF, 32768),       // extended size
      Memory(0xFFFF),              // unknown size: installed, not counted in the total
      Structure(41, Area(0x0B, {{0x05, 0x83}}), {"iGPU"}),
      Structure(41, Area(0x0B, {{0x05, 0x03}}), {"dGPU"}),
      Structure(41, Area(0x0B, {{0x05, 0x85}}), {"LAN"}),
      Structure(127, {}),
  });
  std::vector<UINT8> expected(32);
  expected[0] = 3, expected[1] = 7, expected[4] = 0x0A, expected[5] = 0x0A, expected[6] = 2, expected[7] = 4;
  expected[8] = 1, expected[9] = 4, expected[15] = 6, expected[20] = 2, expected[22] = 1;
  const UINT32 mib = 2048 + 4 + 32768;
  expected[11] = mib & 0xFF, expected[12] = (mib >> 8) & 0xFF, expected[13] = mib >> 16;
  EXPECT_EQ(RecordOf(table), expected);
}

TEST(KitPlatformInfo, OnlyWhatLiesInsideTheTableCounts) {
  const auto bios = Structure(0, Area(0x18, {{0x14, 2}, {0x15, 5}}));
  const auto cpu = Processor(true, 6, 1, {"GenuineIntel"});
  struct Case {
    const char* name;
    std::vector<UINT8> table;
    UINT8 release, sockets, maker;
  } cases[] = {
      {"whole", Table({bios, cpu}), 2, 1, 1},
      // The processor's string set has no double NUL before the end: the walk stops there.
      {"strings cut", Table({bios, std::vector<UINT8>(cpu.begin(), cpu.end() - 2)}), 2, 0, 0},
      {"area cut", Table({bios, std::vector<UINT8>(cpu.begin(), cpu.begin() + 0x10)}), 2, 0, 0},
      {"length below the header", Table({Structure(0, {}), bios}), 0, 0, 0},
      // A string number past the set's end names no string.
      {"no such string", Table({bios, Processor(true, 6, 5, {"GenuineIntel"})}), 2, 1, 0},
      {"after the end structure", Table({Structure(127, {}), bios}), 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<UINT8> table = c.table;
    if (std::string(c.name) == "length below the header") table[1] = 2;
    const auto record = RecordOf(table);
    EXPECT_EQ(record[0], c.release) << c.name;
    EXPECT_EQ(record[6], c.sockets) << c.name;
    EXPECT_EQ(record[8], c.maker) << c.name;
  }
  PLATFORM_INFO_RECORD record;
  EXPECT_EQ(KitPlatformRecordFromSmbios(nullptr, 0, &record), EFI_INVALID_PARAMETER);
  const UINT8 empty[1] = {};
  ASSERT_EQ(KitPlatformRecordFromSmbios(empty, 0, &record), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(record.Bytes, record.Bytes + 32), std::vector<UINT8>(32));
}

}  // namespace
