#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/config_string.h"
#include "lib/pool.h"
#include "tests/lib/fake_firmware.h"

namespace {

TEST(ConfigString, HeaderFromGuidNameAndDriverPath) {
  fake::Firmware firmware;
  const EFI_GUID guid = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // A vendor node naming the same GUID, then the end node.
  uint8_t path[24] = {0x01, 0x04, 0x14, 0x00};
  std::memcpy(path + 4, &guid, sizeof(guid));
  const uint8_t end[4] = {0x7F, 0xFF, 0x04, 0x00};
  std::memcpy(path + 20, end, 4);
  EFI_HANDLE driver = firmware.InstallProtocol(EFI_DEVICE_PATH_PROTOCOL_GUID, path);

  CHAR16* header = ConstructConfigHdr(&guid, u"Setup", driver);
  ASSERT_NE(header, nullptr);
  // GUID and PATH byte by byte in memory order (Data1 little-endian), NAME four digits per
  // character, every hex digit lower case.
  EXPECT_EQ(std::u16string(header),
            u"GUID=67452301ab89efcd0123456789abcdef"
            u"&NAME=00530065007400750070"
            u"&PATH=01041400" u"67452301ab89efcd0123456789abcdef" u"7fff0400");
  FreePool(header);

  CHAR16* bare = ConstructConfigHdr(nullptr, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(std::u16string(bare), u"GUID=&NAME=&PATH=");
  FreePool(bare);

  // A driver handle without a device path cannot be routed to.
  EFI_HANDLE noPath = firmware.InstallProtocol(guid, nullptr);
  EXPECT_EQ(ConstructConfigHdr(&guid, u"Setup", noPath), nullptr);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(ConfigString, HeaderMatchesItsOwnStoreOnly) {
  fake::Firmware firmware;
  const EFI_GUID guid = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  const CHAR16* request = u"GUID=67452301AB89EFCD0123456789ABCDEF&NAME=00530065007400750070&PATH=7fff0400&OFFSET=0";
  EXPECT_TRUE(HiiIsConfigHdrMatch(request, &guid, u"Setup"));
  EXPECT_TRUE(HiiIsConfigHdrMatch(request, &guid, nullptr));
  EXPECT_FALSE(HiiIsConfigHdrMatch(request, &guid, u"Setu"));    // a prefix of the name is not the name
  EXPECT_FALSE(HiiIsConfigHdrMatch(request, &guid, u"SetupX"));
  const EFI_GUID other = {0x11234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_FALSE(HiiIsConfigHdrMatch(request, &other, u"Setup"));
  EXPECT_FALSE(HiiIsConfigHdrMatch(u"OFFSET=0&WIDTH=1", &guid, nullptr));
  EXPECT_FALSE(HiiIsConfigHdrMatch(nullptr, &guid, nullptr));
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

}  // namespace
