// The value formats of the system-information strings.
#include <gtest/gtest.h>

#include <string>

#include "setup_forms/system_info/formats.h"

namespace {

TEST(SystemInfoText, CacheSizes) {
  const std::pair<UINT16, const char16_t*> cases[] = {
      {0x8010, u"1 MB"}, {48, u"48 KB"}, {1536, u"1536 KB"}, {0, u"0"}, {0x8000 | 0x4000, u"1 GB"},
      {0x8000 | 0x6000, u"1536 MB"}, {1024, u"1 MB"},
  };
  for (const auto& [installed, expected] : cases) {
    CHAR16 text[SYSINFO_TEXT_CHARS];
    FormatCacheSize(CacheSizeKb(installed), text, sizeof(text));
    EXPECT_EQ(std::u16string(text), expected) << std::hex << installed;
  }
  CHAR16 text[SYSINFO_TEXT_CHARS];
  FormatCacheSize(1u << 30, text, sizeof(text));  // 1 TB, still counted in GB
  EXPECT_EQ(std::u16string(text), u"1024 GB");
}

TEST(SystemInfoText, BatteryDateAndSerial) {
  CHAR16 text[SYSINFO_TEXT_CHARS];
  FormatBatteryText(7, 0x4A21, text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"00007 2017/01/01");
}

TEST(SystemInfoText, HexForms) {
  CHAR16 text[SYSINFO_TEXT_CHARS];
  const UINT8 bytes[] = {0x00, 0xAB, 0x5F};
  FormatHexBytes(bytes, sizeof(bytes), text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"00AB5F");
  FormatHexRight(0x5, 2, text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u" 5");
  FormatHexRight(0xF0, 8, text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"      F0");
}

TEST(SystemInfoText, MemoryContents) {
  CHAR16 text[SYSINFO_TEXT_CHARS];
  FormatMemoryContents(0, u"Maker", text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"Empty");
  FormatMemoryContents(8, u"Maker", text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"8 GB Maker");
  FormatMemoryContents(8, u"0000", text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"8 GB");
  FormatMemoryContents(16, nullptr, text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"16 GB");
}

}  // namespace
