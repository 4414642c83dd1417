#include <vector>

#include "draw_test_env.h"
#include "setup_ui/draw/blend.h"
#include "setup_ui/draw/blend_table.h"

namespace drawtest {
namespace {

class BlendTest : public DrawTest {};

constexpr UINT32 Argb(UINT32 a, UINT32 r, UINT32 g, UINT32 b) { return a << 24 | r << 16 | g << 8 | b; }

TEST_F(BlendTest, RuleAtTheEdgesOfAlpha) {
  struct Case {
    UINT32 destination, source, expected;
  } cases[] = {
      {Argb(0x40, 10, 20, 30), Argb(255, 200, 201, 202), Argb(0x40, 200, 201, 202)},  // exact source, alpha kept
      {Argb(255, 0, 0, 0), Argb(128, 255, 255, 255), Argb(255, 127, 127, 127)},
      {Argb(0x11, 1, 2, 3), Argb(0, 255, 255, 255), Argb(0x11, 1, 2, 3)},            // untouched
      {Argb(0, 0, 0, 0), Argb(1, 255, 255, 255), Argb(0, 0, 0, 0)},                  // (255 * 0 + 255) >> 8
      {Argb(255, 255, 255, 255), Argb(254, 0, 0, 0), Argb(255, 1, 1, 1)},           // (2 * 255) >> 8
  };
  for (const Case& c : cases) {
    // A row of five exercises both the four-pixel steps and the tail.
    std::vector<UINT32> destination(5, c.destination);
    std::vector<UINT32> source(5, c.source);
    UiBlendRow(destination.data(), source.data(), destination.size());
    for (UINT32 pixel : destination) EXPECT_EQ(pixel, c.expected) << std::hex << c.destination << " " << c.source;
  }
}

// Every (destination, source, alpha) triple: the direct blend and the lookup table both
// give the rule, channel by channel. Neighbouring pixels have different alphas, so every
// group of pixels mixes them.
TEST_F(BlendTest, DirectBlendAndTableEqualTheRuleForEveryTriple) {
  const UINT8* table = UiGetBlendTable();
  ASSERT_NE(table, nullptr);
  std::vector<UINT32> source(256 * 256), direct(256 * 256), looked(256 * 256);
  auto alphaOf = [](UINT32 round, UINT32 d, UINT32 s) { return (round + d + s) & 0xFF; };
  for (UINT32 round = 0; round < 256; ++round) {
    for (UINT32 d = 0; d < 256; ++d)
      for (UINT32 s = 0; s < 256; ++s) {
        // Each channel gets its own (d, s) pair so that the lanes are checked independently.
        source[d * 256 + s] = Argb(alphaOf(round, d, s), s, 255 - s, s ^ 0x5A);
        direct[d * 256 + s] = looked[d * 256 + s] = Argb(0x77, d, 255 - d, d ^ 0xA5);
      }
    UiBlendRow(direct.data(), source.data(), direct.size());
    UiBlendRowByTable(table, looked.data(), source.data(), looked.size());
    for (UINT32 d = 0; d < 256; ++d)
      for (UINT32 s = 0; s < 256; ++s) {
        const UINT8 alpha = alphaOf(round, d, s);
        const UINT32 expected =
            alpha == 0 ? Argb(0x77, d, 255 - d, d ^ 0xA5)
                       : Argb(0x77, UiBlendChannel(d, s, alpha), UiBlendChannel(255 - d, 255 - s, alpha),
                              UiBlendChannel(d ^ 0xA5, s ^ 0x5A, alpha));
        ASSERT_EQ(direct[d * 256 + s], expected) << "alpha " << int(alpha) << " d " << d << " s " << s;
        ASSERT_EQ(looked[d * 256 + s], expected) << "alpha " << int(alpha) << " d " << d << " s " << s;
      }
  }
  for (UINT32 d = 0; d < 256; d += 51)
    EXPECT_EQ(table[UiBlendTableIndex(d, 7, 0)], 0xFF) << "the alpha-0 column is never written";
}

TEST_F(BlendTest, RunsOfClearAndOpaquePixelsBlendLikeAnyOther) {
  // Groups of eight: all clear, all opaque, then mixed; and a tail of three.
  std::vector<UINT32> source(27), destination(27, Argb(0x30, 10, 20, 30));
  for (size_t i = 0; i < 8; ++i) source[i] = Argb(0, 200, 200, 200);
  for (size_t i = 8; i < 16; ++i) source[i] = Argb(255, 1, 2, i);
  for (size_t i = 16; i < 27; ++i) source[i] = Argb(i % 2 ? 255 : 128, 250, 250, 250);
  UiBlendRow(destination.data(), source.data(), destination.size());
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(destination[i], Argb(0x30, 10, 20, 30)) << i;
  for (size_t i = 8; i < 16; ++i) EXPECT_EQ(destination[i], Argb(0x30, 1, 2, i)) << i;
  for (size_t i = 16; i < 27; ++i)
    EXPECT_EQ(destination[i], i % 2 ? Argb(0x30, 250, 250, 250) : Argb(0x30, 130, 135, 140)) << i;
}

}  // namespace
}  // namespace drawtest

namespace drawtest {
namespace {

}  // namespace
}  // namespace drawtest
