// Composing a dialog page: the title, text-line blocks, the caller's image and the
// vertical stacking of parts in the content height budget, in graphics and in text mode.
#pragma once
#include "setup_ui/core/screen.h"
#include "velk/setup_ui_dialog.h"

constexpr UINT32 UI_DIALOG_TITLE_ROW = 70;
constexpr UINT32 UI_DIALOG_TITLE_COLUMN = 120;
constexpr UINT32 UI_DIALOG_TITLE_MAX_WIDTH = 734;
constexpr UINT32 UI_DIALOG_TITLE_COLOUR = 0xFF0096D6;
constexpr UINT32 UI_DIALOG_CONTENT_COLUMN = 133;
constexpr UINT32 UI_DIALOG_SECOND_COLUMN = 384;
constexpr UINT32 UI_DIALOG_HEIGHT_BUDGET = 656;
constexpr UINT32 UI_DIALOG_CONTENT_TOP = 184;
constexpr UINT32 UI_DIALOG_TEXT_WIDTH = 754;
constexpr UINT32 UI_DIALOG_CENTRE_WIDTH = 758;

// The first content row for parts of total height Height: centred in the height budget
// when they are tall, at the top of the page band when they do not fit it.
UINT32 UiDialogContentTop(UINT32 Height);

// The title in the title blue, scaled to four fifths when wider than the title space.
// A NULL or empty title gives an empty bitmap.
VOID UiRenderDialogTitle(const CHAR16* Title, UI_BITMAP* Result);
// One line of text, unwrapped, in the pair's colours.
VOID UiRenderDialogString(const CHAR16* Text, const UI_COLOUR_PAIR& Colours, UI_BITMAP* Result);
// The block of a text-line list: lines split at line feeds, wrapped to the content width,
// one pixel apart, as wide as the widest line. Colour 0 takes DefaultColour; with Override
// every line takes Override's foreground. Background fills the block.
VOID UiRenderTextLines(UI_TEXT_LINE** Lines, UINT32 DefaultColour, const UINT32* Override, UINT32 Background,
                       UI_BITMAP* Result);
// The screen's default text colour.
UINT32 UiDialogTextColour();
// The caller's image as opaque pixels (BMP) or a copy (bitmap); empty for anything else.
VOID UiLoadDialogImage(const UI_DIALOG_IMAGE* Image, UI_BITMAP* Result);
// Placement of an image that was loaded (0 when there is none).
UINT32 UiDialogImagePlacement(const UI_DIALOG_IMAGE* Image, const UI_BITMAP* Loaded);

// A part of a page stacked in the content budget. Height 0 counts the bitmap's height.
struct UI_STACK_PART {
  const UI_BITMAP* Bitmap;
  UINT32 Column;
  UINT32 GapBefore;  // pixels above the part
  UINT32 Height;     // height the budget counts; 0 = the bitmap's
  UINT32 Row;        // out: where the part stands
};
// The height the budget counts for the parts, gaps included.
UINT32 UiStackedHeight(const UI_STACK_PART* Parts, UINTN Count);
// Gives every part its row from Top down, without gaps but those asked for.
VOID UiStackPartsAt(UI_STACK_PART* Parts, UINTN Count, UINT32 Top);
// Stacks the parts from the first content row for their height; returns that row.
UINT32 UiStackParts(UI_STACK_PART* Parts, UINTN Count);

// Starts a page: the back buffer becomes a copy of the page background. NULL without a
// screen context.
UI_BITMAP* UiBeginDialogPage();
// Blends Bitmap at (Row, Column) into the page; nothing goes below the page band.
VOID UiPlaceOnPage(UI_BITMAP* Page, const UI_BITMAP* Bitmap, UINT32 Row, UINT32 Column);
// Blends the title at its place.
VOID UiPlaceDialogTitle(UI_BITMAP* Page, const CHAR16* Title);
// An image of placement 3 or 4 stands vertically centred in the content area.
VOID UiPlaceSideImage(UI_BITMAP* Page, const UI_BITMAP* Image, UINT32 Placement);
// Presents the whole page.
VOID UiPresentDialogPage(BOOLEAN ShowPointer);

// ---- Text mode ---------------------------------------------------------------------------
// The console buffer as a dialog found it, restored at its end.
struct UI_TEXT_PAGE_SAVE {
  UI_TEXT_CONSOLE Console;
};
// Saves the buffer (into pool memory, NULL when that fails) and clears every row, taking
// the default attributes.
UI_TEXT_PAGE_SAVE* UiBeginTextPage();
VOID UiEndTextPage(UI_TEXT_PAGE_SAVE*& Save);
// Clears every row to blanks with the default attributes.
VOID UiClearTextPage();
// Writes Text (at most MaxChars characters, stopping at a line feed) into Row from Column.
VOID UiPutText(UINT32 Row, UINT32 Column, const CHAR16* Text, UINT32 MaxChars);
// The title on row 0 (blank without one), then Lines from row 2, split at line feeds
// and wrapped (Wrap TRUE) or cut at Width characters. Returns the first free row.
UINT32 UiPutTitleAndLines(const CHAR16* Title, UI_TEXT_LINE** Lines, UINT32 Width, BOOLEAN Wrap);
// Lines from Row on, as above; returns the first free row.
UINT32 UiPutTextLines(UI_TEXT_LINE** Lines, UINT32 Row, UINT32 Column, UINT32 Width, BOOLEAN Wrap);
VOID UiPresentTextPage();
// Display columns of the longest line of Text between line feeds.
UINTN UiLongestSubLine(const CHAR16* Text);
