/*
 * Builds a table of blended channel values once and blends rows by reading it. UiGetBlendTable
 * fills the block with 0xFF, writes the alphas that need only shifts, computes the rest and stores
 * the pointer last; later calls return it. UiBlendRowByTable does not check its table, so callers
 * must deal with a null result first.
 */
#include "setup_ui/draw/blend_table.h"

#include "lib/mem.h"
#include "lib/pool.h"

UINT8* mBlendTable = nullptr;

namespace {

using ColumnRule = UINT8 (*)(UINT32 destination, UINT32 source, UINT32 shift);

VOID FillColumn(UINT8* table, UINT8 alpha, UINT32 shift, ColumnRule rule) {
  for (UINT32 d = 0; d < 256; ++d)
    for (UINT32 s = 0; s < 256; ++s)
      table[UiBlendTableIndex(static_cast<UINT8>(d), static_cast<UINT8>(s), alpha)] = rule(d, s, shift);
}

// Alphas whose weights are powers of two blend exactly with shifts.
VOID FillExactColumns(UINT8* table) {
  FillColumn(table, 255, 0, [](UINT32, UINT32 s, UINT32) { return static_cast<UINT8>(s); });
  // Dividing alpha out of the general rule leaves this form. Alpha 64 has shift 2: d = 100 and s =
  // 200 give (3 * 100 + 200) >> 2 = 125, as does (192 * 100 + 64 * 200) >> 8.
  for (UINT32 shift = 8; shift >= 2; --shift)  // alpha 1, 2, 4, ..., 64
    FillColumn(table, static_cast<UINT8>(1u << (8 - shift)), shift,
               [](UINT32 d, UINT32 s, UINT32 sh) { return static_cast<UINT8>((((1u << sh) - 1) * d + s) >> sh); });
  FillColumn(table, 128, 1, [](UINT32 d, UINT32 s, UINT32) { return static_cast<UINT8>((d + s) >> 1); });
  for (UINT32 shift = 2; shift <= 7; ++shift)  // alpha 192, 224, ..., 254
    FillColumn(table, static_cast<UINT8>(256u - (1u << (8 - shift))), shift,
               [](UINT32 d, UINT32 s, UINT32 sh) { return static_cast<UINT8>((((1u << sh) - 1) * s + d) >> sh); });
}

// Every entry of the other alphas still holding the fill byte gets the general rule.
VOID FillRemainingColumns(UINT8* table) {
  for (UINT32 alpha = 1; alpha < 255; ++alpha) {
    // Skips the columns FillExactColumns wrote: powers of two, and from 192 up the alphas whose
    // distance to 256 is one, such as 224 with 32.
    if ((alpha & (alpha - 1)) == 0 || (alpha >= 192 && ((256 - alpha) & (255 - alpha)) == 0)) continue;
    for (UINT32 d = 0; d < 256; ++d)
      for (UINT32 s = 0; s < 256; ++s) {
        UINT8& entry = table[UiBlendTableIndex(static_cast<UINT8>(d), static_cast<UINT8>(s), static_cast<UINT8>(alpha))];
        if (entry == 0xFF) entry = static_cast<UINT8>(((256 - alpha) * d + s * alpha) >> 8);
      }
  }
}

}  // namespace

const UINT8* UiGetBlendTable() {
  if (mBlendTable != nullptr) return mBlendTable;
  UINT8* table = static_cast<UINT8*>(AllocatePool(UI_BLEND_TABLE_SIZE));
  // mBlendTable stays null here, so the next call tries again.
  if (table == nullptr) return nullptr;
  SetMem(table, UI_BLEND_TABLE_SIZE, 0xFF);
  FillExactColumns(table);
  FillRemainingColumns(table);
  mBlendTable = table;
  return mBlendTable;
}

VOID UiBlendRowByTable(const UINT8* Table, UI_PIXEL_WORD* Destination, const UI_PIXEL_WORD* Source, UINTN Count) {
  for (UINTN i = 0; i < Count; ++i) {
    const UINT32 source = Source[i];
    const UINT32 alpha = source >> 24;
    // The alpha-0 column still holds the fill byte; looking it up would turn the colour channels
    // to 0xFF.
    if (alpha == 0) continue;
    const UINT32 destination = Destination[i];
    UINT32 result = destination & 0xFF000000u;
    for (UINT32 shift = 0; shift < 24; shift += 8)
      result |= static_cast<UINT32>(Table[(((destination >> shift) & 0xFF) << 16) | (((source >> shift) & 0xFF) << 8) | alpha])
                << shift;
    Destination[i] = result;
  }
}
