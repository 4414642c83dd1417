// The built-in pictures, drawn as character maps and turned into pixels at compile time.
#include "setup_ui/draw/builtin_images.h"

namespace {

template <UINT32 Width, UINT32 Height> struct PixelArt {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixels[Width * Height];
};

struct InkColour {
  char Symbol;
  UINT32 Argb;
};

// Symbols used by the maps below; any other symbol is transparent.
constexpr InkColour kInks[] = {
    {'B', 0xFF000000},  // black outline
    {'W', 0xFFFFFFFF},  // white body
    {'S', 0x80000000},  // pointer shadow
    {'s', 0x60000000},  // balloon-tail shadow
    {'O', 0xFF606060},  // drop-down outline and arrow
    {'A', 0xFFF8F8F8},  // drop-down shading, lightest to darkest
    {'C', 0xFFF0F0F0},
    {'E', 0xFFE8E8E8},
    {'G', 0xFFE0E0E0},
    {'U', 0xFF0096D6},  // selection blue
};

constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL Ink(char symbol) {
  for (const InkColour& ink : kInks)
    if (ink.Symbol == symbol) return __builtin_bit_cast(EFI_GRAPHICS_OUTPUT_BLT_PIXEL, ink.Argb);
  return {};
}

// Rows are Width characters each; Mirrored flips every row left to right.
template <UINT32 Width, UINT32 Height>
constexpr PixelArt<Width, Height> Draw(const char* const (&rows)[Height], bool mirrored = false) {
  PixelArt<Width, Height> art{};
  for (UINT32 r = 0; r < Height; ++r)
    for (UINT32 c = 0; c < Width; ++c) art.Pixels[r * Width + c] = Ink(rows[r][mirrored ? Width - 1 - c : c]);
  return art;
}

constexpr const char* kPointer[24] = {
    "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......", "BWWWWB......",
    "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..", "BWWWWWWWWWB.", "BWWWWWWBBBBS",
    "BWWWBWWBSSSS", "BWWBSBWWB...", "BWBS.BWWBS..", "BBS..SBWWB..", "BS....BWWBS.", "......SBWWB.",
    ".......BWWBS", ".......SBBS.", "........SS..", "............", "............", "............",
};
constexpr const char* kBalloonTail[8] = {
    "BWWWWWWWWWWWWBs", ".BWWWWWWWWWWBs.", "..BWWWWWWWWBs..", "...BWWWWWWBs...",
    "....BWWWWBs....", ".....BWWBs.....", "......BBs......", ".......s.......",
};
// Outline with cut corners; white inside for the upper 12 rows, then darker greys.
constexpr const char* kDropCap[23] = {
    "..OOO", ".OWWW", "OWWWW", "OWWWW", "OWWWW", "OWWWW", "OWWWW", "OWWWW",
    "OWWWW", "OWWWW", "OWWWW", "OWWWW", "OAAAA", "OAAAA", "OAAAA", "OCCCC",
    "OCCCC", "OCCCC", "OEEEE", "OEEEE", "OGGGG", ".OGGG", "..OOO",
};
constexpr const char* kDropArrow[5] = {
    ".OOOOOOOOO..", "..OOOOOOO...", "...OOOOO....", "....OOO.....", ".....O......",
};
constexpr const char* kMarkBlack[5] = {"B", "B", ".", ".", "."};
constexpr const char* kMarkBlue[5] = {"U", "U", ".", ".", "."};

// Mutable storage because descriptors carry non-const pixel pointers; nothing writes them.
constinit PixelArt<12, 24> mPointerPixels = Draw<12, 24>(kPointer);
constinit PixelArt<15, 8> mBalloonTailPixels = Draw<15, 8>(kBalloonTail);
constinit PixelArt<5, 23> mDropCapLeftPixels = Draw<5, 23>(kDropCap);
constinit PixelArt<5, 23> mDropCapRightPixels = Draw<5, 23>(kDropCap, true);
constinit PixelArt<12, 5> mDropArrowPixels = Draw<12, 5>(kDropArrow);
constinit PixelArt<1, 5> mMarkBlackPixels = Draw<1, 5>(kMarkBlack);
constinit PixelArt<1, 5> mMarkBluePixels = Draw<1, 5>(kMarkBlue);

}  // namespace

const UI_BITMAP mPointerImage = {mPointerPixels.Pixels, 24, 12};
const UI_BITMAP mBalloonTailImage = {mBalloonTailPixels.Pixels, 8, 15};
const UI_BITMAP mDropCapLeftImage = {mDropCapLeftPixels.Pixels, UI_DROP_CAP_HEIGHT, UI_DROP_CAP_WIDTH};
const UI_BITMAP mDropCapRightImage = {mDropCapRightPixels.Pixels, UI_DROP_CAP_HEIGHT, UI_DROP_CAP_WIDTH};
const UI_BITMAP mDropArrowImage = {mDropArrowPixels.Pixels, 5, 12};
const UI_BITMAP mMarkBlackImage = {mMarkBlackPixels.Pixels, 5, 1};
const UI_BITMAP mMarkBlueImage = {mMarkBluePixels.Pixels, 5, 1};
