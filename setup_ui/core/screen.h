// The screen context of the setup UI: the full-screen buffers everything is composed in,
// the fixed layout of the setup screen (header with tabs, content area with its scroll
// column, back and help controls, bottom band), the pictures taken from the platform, the
// 80 x 25 text-console buffer, and presenting composed pixels on the display.
#pragma once
#include "setup_ui/core/ui_state.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/text.h"
#include "uefi/protocol/graphics_output.h"
#include "uefi/protocol/simple_text.h"

// ---- Fixed layout (pixels, for a 1024 x 768 screen; other sizes keep these places) ----
struct UI_RECT {
  UINT32 Column;
  UINT32 Row;
  UINT32 Width;
  UINT32 Height;
};

constexpr UI_RECT UI_HEADER_RECT = {10, 1, 1022, 109};
constexpr UI_RECT UI_CONTENT_RECT = {118, 185, 754, 462};
constexpr UINT32 UI_TAB_FIRST_OFFSET = 110;  // first tab, columns into the header
constexpr UINT32 UI_TAB_GAP = 5;
constexpr UINT32 UI_TAB_LAYOUT_FLAGS = 0x1C;  // horizontal, offset into the header, bottom-aligned
constexpr UINT32 UI_PAGE_BAND_TOP = 115;      // rows 115 to 721: white band of the dialog pages
constexpr UINT32 UI_PAGE_BAND_BOTTOM = 721;
constexpr UINT32 UI_SCROLL_COLUMN = 873;
constexpr UINT32 UI_SCROLL_WIDTH = 33;
constexpr UINT32 UI_SCROLL_ARROW_HEIGHT = 17;
constexpr UINT32 UI_SCROLL_UP_ROW = 185;
constexpr UINT32 UI_SCROLL_DOWN_ROW = 631;
constexpr UINT32 UI_SCROLL_BACKGROUND_HEIGHT = 463;  // rows 185 to 647
constexpr UINT32 UI_TRACK_TOP = 202;
constexpr UINT32 UI_TRACK_LENGTH = 429;  // rows 202 to 630
constexpr UINT32 UI_THUMB_COLUMN = 880;
constexpr UINT32 UI_THUMB_WIDTH = 17;
constexpr UINT32 UI_THUMB_MARGIN = 5;
constexpr UINT32 UI_THUMB_COLOUR = 0x30000000;  // translucent black
constexpr UINT32 UI_SCROLL_CLEAR_TOP = 168;     // rows 168 to 647 are whitened without a scroll bar
constexpr UINT32 UI_SCROLL_CLEAR_BOTTOM = 647;
constexpr UI_RECT UI_BACK_RECT = {46, 198, 38, 32};
constexpr UINT32 UI_BOTTOM_BAND_TOP = 654;  // rows 654 to 709, columns 116 to 906
constexpr UINT32 UI_BOTTOM_BAND_BOTTOM = 709;
constexpr UINT32 UI_BOTTOM_BAND_LEFT = 116;
constexpr UINT32 UI_BOTTOM_BAND_RIGHT = 906;
constexpr UINT32 UI_HELP_BUTTON_RIGHT = 906;  // right edge of the help button
constexpr UINT32 UI_HELP_BUTTON_ROW = 655;
constexpr UINT32 UI_HELP_BUTTON_MIN_WIDTH = 80;
constexpr UINT32 UI_SCROLL_STEP = 40;
constexpr UINT32 UI_SCREEN_DESIGN_WIDTH = 1024;
constexpr UINT32 UI_SCREEN_DESIGN_HEIGHT = 768;

// Part bytes of the hit codes of tabs and screen controls (group 0x40 tabs, 0x80 controls).
constexpr UINT32 UI_HIT_PART_TAB = 0x47;
constexpr UINT32 UI_HIT_PART_CONTROL = 0x86;  // reacts to hovering and clicks
constexpr UINT32 UI_HIT_PART_CLICK_ONLY = 0x84;
constexpr UINT32 UI_HIT_PART_THUMB = 0x90;    // drag

// Numbers of the platform's pictures.
enum UI_IMAGE_NUMBER : UINT32 {
  UiImageBackArrow = 0,
  UiImageStatementIconA = 1,
  UiImageStatementIconB = 2,
  UiImageBackground = 3,
  UiImageTabFace = 4,
  UiImageStatementStrip = 5,
  UiImageHelpIcon = 6,
  UiImageHelpIconAlpha = 7,
  UiImageButtonFaces = 8,
  UiImageProgressFill = 9,
  UiImageProgressTrack = 10,
  UiImageInputField = 11,
  UiImageCheckBox = 12,
  UiImageCheckBoxAlpha = 13,
};

typedef EFI_STATUS (*UI_CONTROL_ACTION)();

// A clickable element of the screen with its pictures and hit map.
struct UI_SCREEN_CONTROL {
  UI_BITMAP NormalImage;
  UI_BITMAP HoverImage;
  BOOLEAN ReactsWhileDragged;
  UI_BITMAP HitMap;  // the control's size, every cell HitCode
  UINT32 HitCode;
  UI_CONTROL_ACTION Action;
  UINT32 Column;
  UINT32 Row;
};

// One tab of the header, for one form set.
struct UI_SCREEN_TAB {
  UINT32 Column;
  UINT32 Row;
  VOID* FormSet;
  UI_BITMAP NormalImage;
  UI_BITMAP CurrentImage;
  UI_BITMAP HoverImage;
  UI_BITMAP HitMap;
  UINT32 HitId;  // released with the tab
};

struct UI_SCREEN {
  UI_BITMAP BackBuffer;
  UI_BITMAP HitBuffer;
  UI_BITMAP Background;
  UI_BITMAP PageBackground;
  UI_RECT ContentRect;
  UI_FRAME ContentFrame;
  UI_BITMAP ContentBackground;
  UI_COLOUR_PAIR StatementColours[3];
  UI_RECT HeaderRect;
  UI_FRAME HeaderFrame;
  UI_BITMAP HeaderBackground;
  UI_COLOUR_PAIR TabColours[3];
  UINT8 TabLayoutFlags;
  UINT16 TabCount;
  UI_SCREEN_TAB* Tabs;
  UI_SCREEN_CONTROL HelpControl;
  UI_BITMAP HelpButtonImages[2];  // normal, selected: the help control's two pictures (not separately owned)
  UI_SCREEN_CONTROL ScrollUpControl;
  UI_SCREEN_CONTROL ScrollDownControl;
  UI_SCREEN_CONTROL BackControl;
  UI_BITMAP BackArrowFrames[4];
  UI_SCREEN_CONTROL TrackAbove;  // scroll up
  UI_SCREEN_CONTROL Thumb;       // drag
  UI_SCREEN_CONTROL TrackBelow;  // scroll down
  UI_COLOUR_PAIR ButtonColours[3];
  UI_BITMAP ButtonFaces[3];  // normal, selected, third state
  UI_BITMAP StatementIconA;  // image 1, lowered by two rows
  UI_BITMAP StatementIconB;  // image 2, lowered by two rows
  UI_BITMAP StatementStrip[3];
  UI_BITMAP CheckBoxFrames[2];  // image 12 shaped by image 13
  UI_BITMAP ProgressFill;
  UI_BITMAP ProgressTrack;
  UI_BITMAP TabFace;
  UI_BITMAP InputField;
  UI_BITMAP HelpIconFrames[3];
  UI_BITMAP ScrollBackground;  // 33 x 463 at the scroll column
  UI_BITMAP TrackBackground;   // 33 x 429 behind the track
  UI_BITMAP ThumbLine;         // 17 x 1 of UI_THUMB_COLOUR
  // Rows [Top, Bottom) of ContentBackground that are all the same: shown rows of a scrolled
  // page may move within them instead of being composed again.
  UINT32 ContentUniformTop;
  UINT32 ContentUniformBottom;
};

// ---- What the screen is built from and what its controls act on ----------------------
// Set by the session before the screen is built; everything pointed to stays with the
// caller and must outlive the screen.
struct UI_SCREEN_SOURCES {
  UINT16 FormSetCount;
  VOID* const* FormSets;        // one per tab, handed back by the tab drawing
  const CHAR16* const* Titles;  // the form sets' titles
  const CHAR16* HelpLabel;      // label of the help button
  const CHAR16* GeneralHelp;    // text the help button shows
};
VOID UiSetScreenSources(const UI_SCREEN_SOURCES* Sources);

// The form on screen as the content area shows it.
struct UI_FORM_VIEW {
  const UI_BITMAP* VisualPage;     // content width x total height (graphics)
  const UI_BITMAP* HitPage;        // same size, hit codes
  const CHAR16* TextPage;          // text mode: UI_TEXT_PAGE_WIDTH characters per line
  const UINT64* TextAttributes;    // one per line
  UINT32 TextLineCount;
  UINT64 Depth;                    // navigation depth; 1 = a form set's first form
};
constexpr UINT32 UI_TEXT_PAGE_WIDTH = 78;
constexpr UINT32 UI_TEXT_VIEW_LINES = 20;

// The main loop's side of the control actions. Any member may be NULL.
struct UI_SCREEN_NAVIGATION {
  UINT64* Depth;           // navigation depth
  UINT64* ScrollOffset;    // of the current form's page (pixels)
  UINT32* ScrollStep;      // pixels per scroll action, normally UI_SCROLL_STEP
  BOOLEAN* RefreshAllowed; // cleared while the help balloon is up
  // Height of the current form's visual page.
  UINT32 (*PageHeight)();
  // Rows of the focused statement on the page; FALSE when nothing has the focus.
  BOOLEAN (*FocusRows)(UINT32* Top, UINT32* Bottom);
  // Moves the focus to the next (Forward) or previous selectable statement; FALSE when it cannot.
  BOOLEAN (*MoveFocus)(BOOLEAN Forward);
  // Shows the help balloon with Text and no title.
  VOID (*ShowHelpBalloon)(const CHAR16* Text);
  // Vertical pointer movement of the current drag, in screen pixels.
  INT32 (*DragDistance)();
};
VOID UiSetScreenNavigation(const UI_SCREEN_NAVIGATION* Navigation);

// ---- Text-console buffer ----------------------------------------------------------------
constexpr UINT32 UI_TEXT_ROWS = 25;
constexpr UINT32 UI_TEXT_COLUMNS = 80;
constexpr UINT32 UI_TEXT_PRESENTED_ROWS = 24;  // row 24 is never written: the console would scroll
constexpr UINT64 UI_TEXT_ATTR_TABS = 0x1F;     // white on blue
constexpr UINT64 UI_TEXT_ATTR_FORM = 0x70;     // black on light grey
constexpr UINT64 UI_TEXT_ATTR_HELP = 0x78;     // dark grey on light grey

struct UI_TEXT_CONSOLE {
  CHAR16 Rows[UI_TEXT_ROWS][UI_TEXT_COLUMNS + 1];
  UINT64 Attributes[UI_TEXT_ROWS];
  UINT64 DefaultAttributes[UI_TEXT_ROWS];
};

// ---- Driver state -----------------------------------------------------------------------
extern UI_SCREEN* mScreen;
extern UI_TEXT_CONSOLE mTextConsole;
// (mGraphicsOutput and mSetDisplayMode are driver state, core/ui_state.h.)
extern BOOLEAN mPresentInProgress;  // the pointer code does not draw meanwhile

// ---- Operations -------------------------------------------------------------------------
// Builds the screen context. EFI_ALREADY_STARTED when it exists (the display mode is
// re-applied), EFI_OUT_OF_RESOURCES when the record or a buffer cannot be allocated.
EFI_STATUS UiBuildScreen();
// Frees the screen context and every picture it holds (before a session rebuilds it).
VOID UiFreeScreen();
// Shows a rectangle of Source on the display; the arguments after ShowPointer are those of
// EFI_GRAPHICS_OUTPUT_PROTOCOL.Blt with EfiBltBufferToVideo. Full-screen presents go
// through a staging buffer that gets the pointer image when ShowPointer is TRUE. In text
// mode the text-console buffer is written instead and the arguments are ignored.
VOID UiPresent(BOOLEAN ShowPointer, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Source, UINTN SourceColumn, UINTN SourceRow,
               UINTN DestinationColumn, UINTN DestinationRow, UINTN Width, UINTN Height, UINTN Delta);
// Frees the staging buffers of full-screen presents (driver unload).
VOID UiFreeStagingBuffers();
// Presents the whole back buffer.
VOID UiPresentScreen(BOOLEAN ShowPointer);
// Presents rows [Row, Row + Rows) of the back buffer, across its width, when only they changed
// since the last present; the whole screen when the pointer image would fall on them.
VOID UiPresentRows(BOOLEAN ShowPointer, UINT32 Row, UINT32 Rows);
// Sets a rectangle of Bitmap to 0, clipped to it; nothing in text mode.
VOID UiClearRect(UI_BITMAP* Bitmap, UINT32 Column, UINT32 Row, UINT32 Width, UINT32 Height);
// Redraws the header with its tabs; Hovered may be NULL. Text mode: rewrites row 0 and presents it.
VOID UiDrawTabBar(const VOID* CurrentFormSet, const VOID* HoveredFormSet);
// Shows Form in the content area at *ScrollOffset (pixels; text mode: lines), clamping it.
VOID UiDrawContent(const UI_FORM_VIEW* Form, UINT64* ScrollOffset);
// Draws again only the page rows [PageRow, PageRow + Rows) of a content area that
// UiDrawContent last drew with this view at ScrollOffset (the rows outside the view are
// left): for a change that touched those rows of the pages alone.
VOID UiDrawContentRows(const UI_FORM_VIEW* Form, UINT64 ScrollOffset, UINT32 PageRow, UINT32 Rows);
// Shows a page taller than the content area at *ScrollOffset (clamped as UiDrawContent
// does) when UiDrawContent last drew it at DrawnOffset: the shown rows move and only the rows
// that come into view are composed, with the scroll column drawn again. FALSE (nothing
// drawn) when that would not give UiDrawContent's pixels; the caller then draws it whole.
BOOLEAN UiScrollContent(const UI_FORM_VIEW* Form, UINT64 DrawnOffset, UINT64* ScrollOffset);
// Loads picture Number from the platform, made fully opaque; an empty bitmap when the
// platform has none.
UI_BITMAP UiLoadImage(UINT32 Number);

// Control actions.
EFI_STATUS UiActionGeneralHelp();
EFI_STATUS UiActionBack();
EFI_STATUS UiActionScrollUp();
EFI_STATUS UiActionScrollDown();
EFI_STATUS UiActionDrag();
