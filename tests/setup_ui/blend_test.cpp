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
// give the rule, channel by channel.
TEST_F(BlendTest, DirectBlendAndTableEqualTheRuleForEveryTriple) {
  const UINT8* table = UiGetBlendTable();
  ASSERT_NE(table, nullptr);
  std::vector<UINT32> source(256 * 256), direct(256 * 256), looked(256 * 256);
  for (UINT32 alpha = 1; alpha < 256; ++alpha) {
    for (UINT32 d = 0; d < 256; ++d)
      for (UINT32 s = 0; s < 256; ++s) {
        // Each channel gets its own (d, s) pair so that the lanes are checked independently.
        source[d * 256 + s] = Argb(alpha, s, 255 - s, s ^ 0x5A);
        direct[d * 256 + s] = looked[d * 256 + s] = Argb(0x77, d, 255 - d, d ^ 0xA5);
      }
    UiBlendRow(direct.data(), source.data(), direct.size());
    UiBlendRowByTable(table, looked.data(), source.data(), looked.size());
    for (UINT32 d = 0; d < 256; ++d)
      for (UINT32 s = 0; s < 256; ++s) {
        const UINT32 expected = Argb(0x77, UiBlendChannel(d, s, alpha), UiBlendChannel(255 - d, 255 - s, alpha),
                                     UiBlendChannel(d ^ 0xA5, s ^ 0x5A, alpha));
        ASSERT_EQ(direct[d * 256 + s], expected) << "alpha " << alpha << " d " << d << " s " << s;
        ASSERT_EQ(looked[d * 256 + s], expected) << "alpha " << alpha << " d " << d << " s " << s;
      }
  }
  for (UINT32 d = 0; d < 256; d += 51)
    EXPECT_EQ(table[UiBlendTableIndex(d, 7, 0)], 0xFF) << "the alpha-0 column is never written";
}

}  // namespace
}  // namespace drawtest
