/*
 * Builds a direct lookup table from the platform font's glyph list and answers header and glyph
 * queries from it. UiLoadFont has to succeed first; until then both queries return NULL. The table
 * holds pointers into the protocol's own records, not copies, so that data must stay in place
 * while the font is in use.
 */
#include "setup_ui/draw/font.h"

#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

// One entry for each CHAR16 value, which is why UiFindGlyph can index without a range check.
constexpr UINTN kGlyphIndexEntries = 0x10000;

const BITMAP_FONT_GLYPH** mGlyphIndex = nullptr;
const BITMAP_FONT_HEADER* mFontHeader = nullptr;

}  // namespace

EFI_STATUS UiLoadFont() {
  if (mGlyphIndex != nullptr) return EFI_SUCCESS;
  if (mTextMode) return EFI_UNSUPPORTED;
  BITMAP_FONT_PROTOCOL* font = nullptr;
  if (gBS == nullptr || EFI_ERROR(gBS->LocateProtocol(&BITMAP_FONT_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&font))) ||
      font == nullptr || font->Glyphs == nullptr || font->Header == nullptr)
    return EFI_NOT_FOUND;
  // Zeroed memory makes a character without a record read as NULL.
  auto** index = static_cast<const BITMAP_FONT_GLYPH**>(AllocateZeroPool(kGlyphIndexEntries * sizeof(VOID*)));
  if (index == nullptr) return EFI_OUT_OF_RESOURCES;
  const auto* record = reinterpret_cast<const UINT8*>(font->Glyphs);
  // Records vary in size, so each step adds the current record's own size; a record with Code 0
  // ends the list.
  for (;;) {
    const auto* glyph = reinterpret_cast<const BITMAP_FONT_GLYPH*>(record);
    if (glyph->Code == 0) break;
    index[glyph->Code] = glyph;
    record += BITMAP_FONT_GLYPH_SIZE(*glyph);
  }
  // The globals are set only once the table is complete, so a failed load leaves no font loaded
  // and a later call can try again.
  mFontHeader = font->Header;
  mGlyphIndex = index;
  return EFI_SUCCESS;
}

VOID UiUnloadFont() {
  FreePool(mGlyphIndex);
  mFontHeader = nullptr;
}

const BITMAP_FONT_HEADER* UiFontHeader() { return mGlyphIndex != nullptr ? mFontHeader : nullptr; }

const BITMAP_FONT_GLYPH* UiFindGlyph(CHAR16 Code) { return mGlyphIndex != nullptr ? mGlyphIndex[Code] : nullptr; }
