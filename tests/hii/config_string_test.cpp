/*
 * Checks the conversions between HII config strings and byte blocks. BlockToConfig answers a
 * request made of OFFSET and WIDTH pairs by adding a VALUE to each, and ConfigToBlock writes such
 * a response back into a block. Both take strings that begin with a GUID, NAME and PATH header, so
 * most tests put their pairs after one shared header and state positions relative to its length.
 * Besides the status, the tests check progress, the character position where parsing stopped or
 * failed.
 */
#include <gtest/gtest.h>

#include "platform/host/hii/config_string.h"

using namespace host::hii;

namespace {

constexpr EFI_GUID kStore = {0x01234567, 0x89ab, 0xcdef, {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe}};
const Bytes kPath = {0x01, 0x04, 0x08, 0x00, 0xde, 0xad, 0xbe, 0xef, 0x7f, 0xff, 0x04, 0x00};

// Has to stay below kPath: objects in one file are initialised in the order of their definition.
const std::u16string kHeader = FormatConfigHeader(kStore, u"Setup", kPath);

// Each byte tells its own offset, so a misplaced one shows up: offset 0 holds A0 and offset 0x19
// holds B9. Values repeat after 256 bytes.
Bytes Pattern(size_t size) {
  Bytes block(size);
  for (size_t i = 0; i < size; ++i) block[i] = static_cast<UINT8>(0xA0 + i);
  return block;
}

TEST(HiiConfigHeader, IsWrittenInLowerCaseHexAndReadBack) {
  // The GUID's number fields are written in little-endian byte order, so 0x01234567 becomes
  // 67452301 and 0x89ab becomes ab89. The name is written as four-digit numbers instead, S as
  // 0053.
  EXPECT_EQ(kHeader,
            u"GUID=67452301ab89efcd1032547698badcfe&NAME=00530065007400750070&PATH=01040800deadbeef7fff0400");
  ConfigHeader header;
  ASSERT_EQ(ParseConfigHeader(kHeader, header).status, EFI_SUCCESS);
  EXPECT_EQ(header.guid, kStore);
  EXPECT_EQ(header.name, u"Setup");
  EXPECT_EQ(header.path, kPath);
  EXPECT_EQ(header.length, kHeader.size());
  // Upper-case digits have to be accepted as well, and both spellings name the same target.
  ConfigHeader upper;
  ASSERT_EQ(ParseConfigHeader(u"GUID=67452301AB89EFCD1032547698BADCFE&NAME=00530065007400750070&PATH=01040800DEADBEEF7FFF0400", upper).status,
            EFI_SUCCESS);
  EXPECT_TRUE(SameTarget(header, upper));
}

TEST(HiiBlockConfig, RoundTripOfAWholeBuffer) {
  const Bytes block = Pattern(0x1A);
  const std::u16string request = kHeader + u"&OFFSET=0&WIDTH=1a";
  const BlockToConfigResult config = BlockToConfig(request, block);
  ASSERT_EQ(config.status.status, EFI_SUCCESS);
  EXPECT_EQ(config.status.progress, request.size());
  // The value is the little-endian number the bytes hold: highest address first.
  EXPECT_EQ(config.config, kHeader + u"&OFFSET=0&WIDTH=1a&VALUE=b9b8b7b6b5b4b3b2b1b0afaeadacabaaa9a8a7a6a5a4a3a2a1a0");

  Bytes back(0x1A, 0);
  const ConfigToBlockResult written = ConfigToBlock(config.config, back);
  ASSERT_EQ(written.status.status, EFI_SUCCESS);
  EXPECT_EQ(back, block);
  EXPECT_EQ(written.blockSize, 0x19u);  // the largest index written
}

TEST(HiiBlockConfig, SeveralBlocksKeepTheRequestsNumbers) {
  const Bytes block = Pattern(0x10);
  const BlockToConfigResult config = BlockToConfig(kHeader + u"&OFFSET=0002&WIDTH=2&OFFSET=F&WIDTH=01", block);
  ASSERT_EQ(config.status.status, EFI_SUCCESS);
  // Offsets and widths come back as they were spelled, with leading zeros and capitals kept; only
  // the values use the fixed lower-case form. Bytes 2 and 3 hold a2 and a3 and read a3a2.
  EXPECT_EQ(config.config, kHeader + u"&OFFSET=0002&WIDTH=2&VALUE=a3a2&OFFSET=F&WIDTH=01&VALUE=af");
  // A request of the header alone gives the header back.
  EXPECT_EQ(BlockToConfig(kHeader, block).config, kHeader);
}

TEST(HiiBlockConfig, BlockBeyondTheBufferIsADeviceError) {
  // Offset 0x19 is the last byte of the 0x1A-byte buffer, so a width of 2 runs one byte past it.
  // Progress points at the '&' of that block, not at the end of the good one's text alone.
  const std::u16string request = kHeader + u"&OFFSET=0&WIDTH=1&OFFSET=19&WIDTH=2";
  const BlockToConfigResult config = BlockToConfig(request, Pattern(0x1A));
  EXPECT_EQ(config.status.status, EFI_DEVICE_ERROR);
  EXPECT_EQ(config.status.progress, request.find(u"&OFFSET=19"));
}

TEST(HiiBlockConfig, ShortValuesAreZeroExtendedAndParsingStopsAtTheNextConfig) {
  // The EE filling shows which bytes stay untouched. 1F over four bytes gives 1F 00 00 00 at
  // offsets 1 to 4, and beef is stored low byte first as EF BE. Byte 0 stays EE because the second
  // config, which would clear it, is not applied.
  Bytes block(8, 0xEE);
  const std::u16string response = kHeader + u"&OFFSET=1&WIDTH=4&VALUE=1F&OFFSET=6&WIDTH=2&VALUE=beef" + u"&" + kHeader +
                                  u"&OFFSET=0&WIDTH=1&VALUE=00";
  const ConfigToBlockResult written = ConfigToBlock(response, block);
  ASSERT_EQ(written.status.status, EFI_SUCCESS);
  EXPECT_EQ(block, (Bytes{0xEE, 0x1F, 0, 0, 0, 0xEE, 0xEF, 0xBE}));
  EXPECT_EQ(written.status.progress, response.find(u"&GUID="));
  EXPECT_EQ(written.blockSize, 7u);
}

TEST(HiiBlockConfig, TooSmallBlockGivesTheSizeNeeded) {
  Bytes block(4, 0);
  const ConfigToBlockResult written =
      ConfigToBlock(kHeader + u"&OFFSET=0&WIDTH=1&VALUE=aa&OFFSET=6&WIDTH=4&VALUE=01020304", block);
  EXPECT_EQ(written.status.status, EFI_BUFFER_TOO_SMALL);
  // With this error blockSize is the size needed, 6 + 4 = 10; on success it is the last index
  // written.
  EXPECT_EQ(written.blockSize, 10u);
  EXPECT_EQ(block[0], 0xAA);  // what fits is written
}

// Progress: the '&' that starts the first failing pair, or 0 when the first pair fails.
TEST(HiiBlockConfig, MalformedStringsReportWhereTheyFail) {
  const std::u16string guidPair = kHeader.substr(0, kHeader.find(u"&NAME="));
  // Both pieces keep their leading '&' where they have one, so they can be joined as they are.
  const std::u16string namePair = kHeader.substr(guidPair.size(), kHeader.find(u"&PATH=") - guidPair.size());
  // Positions after the header add up from the pair lengths: "&OFFSET=0" has 9 characters and
  // "&WIDTH=2" has 8, hence h + 9 and h + 17.
  const size_t h = kHeader.size();
  // A missing WIDTH is reported at its OFFSET, a wrong one at itself. The last case has 17 hex
  // digits, more than 64 bits can hold.
  const struct {
    std::u16string text;
    size_t progress;
  } requests[] = {
      {u"", 0},
      {u"GUID=0123", 0},
      {u"guid" + guidPair.substr(4) + namePair + u"&PATH=00", 0},
      {u"GUID=g" + guidPair.substr(6) + namePair + u"&PATH=00", 0},
      {guidPair + u"&NAMX=0053&PATH=00", guidPair.size()},
      {guidPair + u"&NAME=005&PATH=00", guidPair.size()},
      {guidPair + namePair + u"&OFFSET=0&WIDTH=1", kHeader.find(u"&PATH=")},
      {guidPair + namePair + u"&PATH=012", kHeader.find(u"&PATH=")},
      {kHeader + u"&OFFSET=zz&WIDTH=1", h},
      {kHeader + u"&OFFSET=&WIDTH=1", h},
      {kHeader + u"&OFFSET=0", h},
      {kHeader + u"&OFFSET=0&WIDTH=0", h + 9},
      {kHeader + u"&OFFSET=0&WIDTHS=1", h + 9},
      {kHeader + u"&OFFSET=0&WIDTH=2&", h + 17},
      {kHeader + u"&OFFSET=0&WIDTH=2&Label", h + 17},
      {kHeader + u"&OFFSET=10000000000000000&WIDTH=1", h},
  };
  const Bytes block = Pattern(0x1A);
  for (const auto& r : requests) {
    const BlockToConfigResult config = BlockToConfig(r.text, block);
    EXPECT_EQ(config.status.status, EFI_INVALID_PARAMETER) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(config.status.progress, r.progress) << std::string(r.text.begin(), r.text.end());
  }
  // A missing VALUE is reported at the block's OFFSET, a bad one at itself. 12345 has five digits
  // where two bytes hold four. The last case finishes a block and then meets a WIDTH without an
  // OFFSET, at 17 + 9 = 26.
  const struct {
    std::u16string text;
    size_t progress;
  } responses[] = {
      {kHeader + u"&OFFSET=0&WIDTH=2", h},
      {kHeader + u"&OFFSET=0&WIDTH=2&VALUE=", h + 17},
      {kHeader + u"&OFFSET=0&WIDTH=2&VALUE=12345", h + 17},
      {kHeader + u"&OFFSET=0&WIDTH=2&VALUE=12x4", h + 17},
      {kHeader + u"&OFFSET=0&WIDTH=2&VALUES=1234", h + 17},
      {kHeader + u"&OFFSET=0&WIDTH=1&VALUE=00&WIDTH=1", h + 26},
  };
  for (const auto& r : responses) {
    Bytes out(0x1A);
    const ConfigToBlockResult written = ConfigToBlock(r.text, out);
    EXPECT_EQ(written.status.status, EFI_INVALID_PARAMETER) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(written.status.progress, r.progress) << std::string(r.text.begin(), r.text.end());
  }
}

// Every prefix of a good response either converts or fails inside the string.
TEST(HiiBlockConfig, PrefixesOfAResponseNeverReadPastTheirEnd) {
  const std::u16string response = kHeader + u"&OFFSET=1&WIDTH=2&VALUE=abcd&OFFSET=0&WIDTH=1&VALUE=7";
  // Runs up to and including the full length. The status is not checked, because some cuts leave a
  // valid string, such as one right after the header.
  for (size_t n = 0; n <= response.size(); ++n) {
    const std::u16string prefix = response.substr(0, n);
    Bytes block(4);
    const ConfigToBlockResult written = ConfigToBlock(prefix, block);
    EXPECT_LE(written.status.progress, n);
    const BlockToConfigResult config = BlockToConfig(prefix, block);
    EXPECT_LE(config.status.progress, n);
  }
}

TEST(HiiMultiConfig, SplitsAtEachGuid) {
  const std::u16string text = kHeader + u"&OFFSET=0&WIDTH=1&" + kHeader + u"&" + kHeader;
  const auto parts = SplitMultiConfig(text);
  ASSERT_EQ(parts.size(), 3u);
  // The '&' between two configs belongs to neither part.
  EXPECT_EQ(text.substr(parts[0].start, parts[0].length), kHeader + u"&OFFSET=0&WIDTH=1");
  EXPECT_EQ(text.substr(parts[1].start, parts[1].length), kHeader);
  EXPECT_EQ(parts[2].start + parts[2].length, text.size());
}

}  // namespace
