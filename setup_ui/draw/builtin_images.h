// The pictures built into the driver (32-bit pixels in its data) and the fixed colours
// of the setup UI, as 0xAARRGGBB values.
#pragma once
#include "velk/ui_bitmap.h"

extern const UI_BITMAP mPointerImage;       // 12 x 24 arrow, tip at the top-left pixel
extern const UI_BITMAP mBalloonTailImage;   // 15 x 8 tail of the help balloon
extern const UI_BITMAP mDropCapLeftImage;   // 5 x 23 left end of a drop-down box
extern const UI_BITMAP mDropCapRightImage;  // 5 x 23 its mirror image
extern const UI_BITMAP mDropArrowImage;     // 12 x 5 downward arrow of a drop-down box
extern const UI_BITMAP mMarkBlackImage;     // 1 x 5 mark, two black pixels over three clear ones
extern const UI_BITMAP mMarkBlueImage;      // 1 x 5 mark in the selection blue

constexpr UINT32 UI_DROP_CAP_WIDTH = 5;
constexpr UINT32 UI_DROP_CAP_HEIGHT = 23;

// A foreground / background pair.
struct UI_COLOUR_PAIR {
  UINT32 Foreground;
  UINT32 Background;
};

constexpr UINT32 UI_COLOUR_BLACK = 0xFF000000;
constexpr UINT32 UI_COLOUR_WHITE = 0xFFFFFFFF;
constexpr UINT32 UI_COLOUR_TRANSPARENT = 0x00000000;
constexpr UINT32 UI_COLOUR_HOVER_GREY = 0xFFC8C8C8;
constexpr UINT32 UI_COLOUR_SELECTION_BLUE = 0xFF0096D6;
constexpr UINT32 UI_COLOUR_OUTLINE_GREY = 0xFF606060;
constexpr UINT32 UI_COLOUR_TEXT_GREY = 0xFF767676;
constexpr UINT32 UI_COLOUR_CLEAR_WHITE = 0x00FFFFFF;  // transparent white, the background of text pairs

// Statement colours per visual state: normal, hovered, selected.
constexpr UI_COLOUR_PAIR UI_STATEMENT_COLOURS[3] = {
    {UI_COLOUR_BLACK, UI_COLOUR_TRANSPARENT},
    {UI_COLOUR_BLACK, UI_COLOUR_HOVER_GREY},
    {UI_COLOUR_WHITE, UI_COLOUR_SELECTION_BLUE},
};
constexpr UI_COLOUR_PAIR UI_GREY_TEXT = {UI_COLOUR_TEXT_GREY, UI_COLOUR_CLEAR_WHITE};
constexpr UI_COLOUR_PAIR UI_BLUE_TEXT = {UI_COLOUR_SELECTION_BLUE, UI_COLOUR_CLEAR_WHITE};
constexpr UI_COLOUR_PAIR UI_BLACK_TEXT = {UI_COLOUR_BLACK, UI_COLOUR_CLEAR_WHITE};
constexpr UI_COLOUR_PAIR UI_WHITE_TEXT = {UI_COLOUR_WHITE, UI_COLOUR_CLEAR_WHITE};
