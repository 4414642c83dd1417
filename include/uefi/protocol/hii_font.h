// EFI_HII_FONT_PROTOCOL: renders strings and glyphs from the fonts in the HII database.
// Also the font description and image output records that the string and image
// protocols share.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/graphics_pixel.h"

// Describes how text becomes pixels, either in a bitmap or directly on the screen. A caller fills
// an EFI_FONT_DISPLAY_INFO with colours and a font, sets the layout flags, and passes both with an
// EFI_IMAGE_OUTPUT to one of the rendering functions. The string functions can also report,
// through EFI_HII_ROW_INFO records, how the text was split into lines. GetFontInfo finds out which
// font a request resolves to.
constexpr EFI_GUID EFI_HII_FONT_PROTOCOL_GUID = {
    0xe9ca4775, 0x8657, 0x47fc, {0x97, 0xe7, 0x7e, 0xd6, 0x5a, 0x08, 0x43, 0x24}};

typedef UINT32 EFI_HII_FONT_STYLE;
// Being zero, this means that no style bit is set and can't be tested with &. Other styles
// combine: bold italic is 0x1 | 0x2 = 0x3.
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_NORMAL = 0x00000000;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_BOLD = 0x00000001;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_ITALIC = 0x00000002;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_EMBOSS = 0x00010000;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_OUTLINE = 0x00020000;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_SHADOW = 0x00040000;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_UNDERLINE = 0x00080000;
constexpr EFI_HII_FONT_STYLE EFI_HII_FONT_STYLE_DBL_UNDER = 0x00100000;

struct EFI_FONT_INFO {
  EFI_HII_FONT_STYLE FontStyle;
  UINT16 FontSize;   // character cell height in pixels
  // The name starts at offset 6 while sizeof is 8. A five-character name needs 6 + 6 * 2 = 18
  // bytes for the record, and copying by sizeof would cut it short.
  CHAR16 FontName[1];  // NUL-terminated, the record extends past its declared size
};

typedef UINT32 EFI_FONT_INFO_MASK;
// The SYS bits take a property from the system font instead of the record, so the matching field
// is then ignored. RESIZE and RESTYLE let a found font be adapted, and the ANY bits accept a font
// that differs in that property. SYS and ANY bits for the same property contradict each other.
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_FONT = 0x00000001;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_SIZE = 0x00000002;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_STYLE = 0x00000004;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_FORE_COLOR = 0x00000010;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_SYS_BACK_COLOR = 0x00000020;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_RESIZE = 0x00001000;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_RESTYLE = 0x00002000;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_ANY_FONT = 0x00010000;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_ANY_SIZE = 0x00020000;
constexpr EFI_FONT_INFO_MASK EFI_FONT_INFO_ANY_STYLE = 0x00040000;

struct EFI_FONT_DISPLAY_INFO {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL ForegroundColor;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL BackgroundColor;
  EFI_FONT_INFO_MASK FontInfoMask;
  // Must stay last, because the font name runs past the end of the struct. The fields before it
  // take 4 + 4 + 4 bytes, so the name itself starts at 12 + 6 = 18.
  EFI_FONT_INFO FontInfo;
};

// A bitmap owned by the caller, or the screen itself (EFI_HII_OUT_FLAG_DIRECT_TO_SCREEN).
struct EFI_IMAGE_OUTPUT {
  UINT16 Width;
  UINT16 Height;
  // The record itself does not say which member is in use. EFI_HII_DIRECT_TO_SCREEN in the call's
  // flags selects Screen; without it the pointer is taken as Bitmap, so flag and member must be
  // set together.
  union {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Bitmap;
    EFI_GRAPHICS_OUTPUT_PROTOCOL* Screen;
  } Image;
};

typedef UINT32 EFI_HII_OUT_FLAGS;
constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_CLIP = 0x00000001;
constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_WRAP = 0x00000002;
// The two CLEAN flags refine EFI_HII_OUT_FLAG_CLIP: a row or character that would be cut at the
// edge is left out instead of drawn in part.
constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_CLIP_CLEAN_Y = 0x00000004;
constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_CLIP_CLEAN_X = 0x00000008;
constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_TRANSPARENT = 0x00000010;
constexpr EFI_HII_OUT_FLAGS EFI_HII_IGNORE_IF_NO_GLYPH = 0x00000020;
constexpr EFI_HII_OUT_FLAGS EFI_HII_IGNORE_LINE_BREAK = 0x00000040;
constexpr EFI_HII_OUT_FLAGS EFI_HII_DIRECT_TO_SCREEN = 0x00000080;

// StartIndex and EndIndex are character positions in the string, and the last three fields are in
// pixels.
struct EFI_HII_ROW_INFO {
  UINTN StartIndex;
  UINTN EndIndex;
  UINTN LineHeight;
  UINTN LineWidth;
  UINTN BaselineOffset;
};

typedef VOID* EFI_FONT_HANDLE;

struct EFI_HII_FONT_PROTOCOL;
// If *Blt is NULL, a bitmap is allocated and returned for the caller to free; otherwise the text
// is drawn into the given image at BltX, BltY. Initialise *Blt in either case, since a stray value
// would be used as an image. A row array returned through RowInfoArray is freed by the caller too.
typedef EFI_STATUS(EFIAPI* EFI_HII_STRING_TO_IMAGE)(const EFI_HII_FONT_PROTOCOL* This, EFI_HII_OUT_FLAGS Flags,
                                                    const CHAR16* String, const EFI_FONT_DISPLAY_INFO* StringInfo,
                                                    EFI_IMAGE_OUTPUT** Blt, UINTN BltX, UINTN BltY,
                                                    EFI_HII_ROW_INFO** RowInfoArray, UINTN* RowInfoArraySize,
                                                    UINTN* ColumnInfoArray);
// Works as StringToImage does, but first looks the text up by package list, string id and
// language.
typedef EFI_STATUS(EFIAPI* EFI_HII_STRING_ID_TO_IMAGE)(const EFI_HII_FONT_PROTOCOL* This, EFI_HII_OUT_FLAGS Flags,
                                                       EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId,
                                                       const CHAR8* Language, const EFI_FONT_DISPLAY_INFO* StringInfo,
                                                       EFI_IMAGE_OUTPUT** Blt, UINTN BltX, UINTN BltY,
                                                       EFI_HII_ROW_INFO** RowInfoArray, UINTN* RowInfoArraySize,
                                                       UINTN* ColumnInfoArray);
typedef EFI_STATUS(EFIAPI* EFI_HII_GET_GLYPH)(const EFI_HII_FONT_PROTOCOL* This, CHAR16 Char,
                                              const EFI_FONT_DISPLAY_INFO* StringInfo, EFI_IMAGE_OUTPUT** Blt,
                                              UINTN* Baseline);
// *FontHandle carries the position of a search: start with NULL and pass the returned handle back
// to get the next match.
typedef EFI_STATUS(EFIAPI* EFI_HII_GET_FONT_INFO)(const EFI_HII_FONT_PROTOCOL* This, EFI_FONT_HANDLE* FontHandle,
                                                  const EFI_FONT_DISPLAY_INFO* StringInfoIn,
                                                  EFI_FONT_DISPLAY_INFO** StringInfoOut, const CHAR16* String);

struct EFI_HII_FONT_PROTOCOL {
  EFI_HII_STRING_TO_IMAGE StringToImage;
  EFI_HII_STRING_ID_TO_IMAGE StringIdToImage;
  EFI_HII_GET_GLYPH GetGlyph;
  EFI_HII_GET_FONT_INFO GetFontInfo;
};
