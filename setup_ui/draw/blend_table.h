// The 16 MiB blend lookup table: one byte per (destination, source, alpha) channel triple
// at index (destination << 16) | (source << 8) | alpha, equal to the rule of blend.h for
// alpha 1 to 254 and 255; the alpha-0 column holds 0xFF and is never read. Built in
// shift-exact columns first, then the remaining alphas.
#pragma once
#include "setup_ui/draw/blend.h"

constexpr UINTN UI_BLEND_TABLE_SIZE = 0x1000000;

constexpr UINTN UiBlendTableIndex(UINT8 Destination, UINT8 Source, UINT8 Alpha) {
  return (static_cast<UINTN>(Destination) << 16) | (static_cast<UINTN>(Source) << 8) | Alpha;
}

// The table, built on the first call and kept; NULL when it cannot be allocated.
const UINT8* UiGetBlendTable();
// Blends Count pixels by looking every channel up in Table.
VOID UiBlendRowByTable(const UINT8* Table, UI_PIXEL_WORD* Destination, const UI_PIXEL_WORD* Source, UINTN Count);
