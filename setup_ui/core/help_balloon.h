// The help balloon: a help text shown over the current screen, either pointing with its
// tail at a statement's help point or, for the general help, centred on a darkened screen.
#pragma once
#include "uefi/base.h"

// Balloon colours.
constexpr UINT32 UI_BALLOON_INK = 0xFF000000;     // border and text
constexpr UINT32 UI_BALLOON_FILL = 0xFFF8F8F8;
constexpr UINT32 UI_BALLOON_SHADOW = 0x60000000;  // two pixels along the right and lower edges
constexpr UINT32 UI_BALLOON_DARKEN = 0xC0000000;  // over the screen behind the general help
constexpr UINT32 UI_BALLOON_TAIL_WIDTH = 15;
constexpr UINT32 UI_BALLOON_TAIL_HEIGHT = 8;

// Shows Text (leading blanks skipped) and returns when the user closes the balloon with
// Esc, Enter or its close button. Title NULL: the general form, centred on the darkened
// screen; else anchored with its tail at (Column, Row), Title shown when not empty. Nothing
// happens in text mode or for a missing or blank Text. The screen is left for the caller
// to redraw.
VOID UiShowHelpBalloon(CHAR16* Title, CHAR16* Text, UINT32 Column, UINT32 Row);

// Where a balloon of Width x Height (the box, without tail) goes.
struct UI_BALLOON_PLACE {
  UINT32 Column;  // the box's top-left corner on the screen
  UINT32 Row;
  BOOLEAN HasTail;
  BOOLEAN Below;        // hangs below the anchor, tail on its upper edge
  UINT32 TailColumn;    // screen column of the tail image's left edge
  UINT32 TailRow;       // screen row of the tail image's top edge
};
// General: centred on the 1024 x 768 screen, no tail. Anchored: centred on the anchor
// column (from column 0 when the anchor is nearer the left edge than half the width, kept
// inside the right edge), below the anchor when it is too near the top, else above it;
// centred without tail when the anchor row is 0 or the balloon would reach row 769.
UI_BALLOON_PLACE UiPlaceHelpBalloon(BOOLEAN General, UINT32 Width, UINT32 Height, UINT32 Column, UINT32 Row);
