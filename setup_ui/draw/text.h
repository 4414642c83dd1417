// Text of the setup UI: a string, its one-bit raster at the font's size and its
// anti-aliased colour image reduced from the raster; frames around text images; wrapping
// into blocks of lines; keeping texts in step with the HII string database.
#pragma once
#include "setup_ui/draw/bitmap.h"
#include "uefi/hii_package.h"

// A text embedded in statements and screen elements; everything it points to is pool
// memory it owns.
struct UI_TEXT {
  EFI_STRING_ID StringId;  // string to show; 0 when the text is set directly
  CHAR16* Text;            // current text
  UINT8* Raster;           // one bit per pixel, rows of ceil(RasterWidth / 8) bytes
  UINT32 RasterHeight;     // = the font's LineHeight
  UINT32 RasterWidth;      // pixels
  UI_BITMAP Image;         // the rendered colour image
  UINT32 Reserved;         // kept across resets
  VOID* OwnedBuffers[2];   // further buffers of the owner, freed on reset
};
static_assert(sizeof(UI_TEXT) == 72);

// Eight optional frame pieces.
struct UI_FRAME {
  UI_BITMAP* LeftEdge;
  UI_BITMAP* RightEdge;
  UI_BITMAP* TopEdge;
  UI_BITMAP* BottomEdge;
  UI_BITMAP* TopLeft;
  UI_BITMAP* TopRight;
  UI_BITMAP* BottomLeft;
  UI_BITMAP* BottomRight;
};

// The reduction factor of all ordinary text: a quarter of the font's design size.
constexpr UINT32 UI_TEXT_FACTOR = 4;

// (Re)builds Raster, RasterHeight and RasterWidth from Text (a missing Text is empty),
// freeing the old raster and image first. EFI_NOT_FOUND without the font protocol,
// EFI_UNSUPPORTED in text mode.
EFI_STATUS UiRasterizeText(UI_TEXT* Text);
// Builds Image from the raster (rasterising first when there is none) in the two colours,
// reduced by Factor (1, 2, 4 or 8); with Frame, the result is framed (UiFrameBitmap).
// EFI_INVALID_PARAMETER for a missing text or colour or another factor.
EFI_STATUS UiRenderText(UI_TEXT* Text, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Foreground,
                        const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Background, const UI_FRAME* Frame, BOOLEAN Framed,
                        UINT32 Factor);
// Builds *Result (new pixels) = Content surrounded by the frame pieces: top and bottom
// pieces always make room; with Framed the edges and corners are drawn and the left and
// right pieces make room too.
EFI_STATUS UiFrameBitmap(UI_BITMAP* Result, const UI_BITMAP* Content, const UI_FRAME* Frame, BOOLEAN Framed);
// Renders Text as a block of lines no wider than MaxWidth, continuation lines indented by
// Indent, a line feed starting a new block at column 0. The result goes to Text->Image.
EFI_STATUS UiWrapText(UI_TEXT* Text, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Foreground,
                      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Background, UINT32 MaxWidth, UINT32 Indent);
// Frees everything the text owns and clears it, keeping StringId, Text and Reserved.
VOID UiResetText(UI_TEXT* Text);
