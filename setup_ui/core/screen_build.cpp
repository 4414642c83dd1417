// Building and freeing the screen context, and finding the display it is shown on.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/help_icon.h"
#include "velk/text_console_request.h"

UI_SCREEN* mScreen = nullptr;
const UI_SCREEN_SOURCES* mScreenSources = nullptr;
const UI_SCREEN_NAVIGATION* mScreenNavigation = nullptr;

namespace {

constexpr UINT32 kBlack = 0xFF000000;
constexpr UINT32 kFrameLine = 0xFFD5DADF;
constexpr UINT32 kFrameCorner = 0xFFE6E9EC;  // softens the corners

// The one-pixel frame drawn around the header and the content rectangle.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL mFrameLinePixel = UiPixel(kFrameLine);
EFI_GRAPHICS_OUTPUT_BLT_PIXEL mFrameCornerPixel = UiPixel(kFrameCorner);
// One pixel is enough for an edge or corner; the Height and Width of 1 also give the frame its
// thickness, which FrameArea subtracts to place it.
UI_BITMAP mFrameLine = {&mFrameLinePixel, 1, 1};
UI_BITMAP mFrameCorner = {&mFrameCornerPixel, 1, 1};
// Points at the file-level bitmaps above, so the frames copied into a UI_SCREEN own nothing and
// UiFreeScreen leaves them alone.
constexpr UI_FRAME kScreenFrame = {&mFrameLine, &mFrameLine, &mFrameLine, &mFrameLine,
                                   &mFrameCorner, &mFrameCorner, &mFrameCorner, &mFrameCorner};

// The protocol's presence alone is the request; the interface pointer is received because
// LocateProtocol needs somewhere to put it, and is not read.
BOOLEAN TextConsoleRequested() {
  VOID* interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr, &interface));
}

// Keeps a pointer that was found earlier, by this function or by the ready-to-boot handler, and
// otherwise asks the console output handle again on each call until one is found.
BOOLEAN FindGraphicsOutput() {
  if (mGraphicsOutput == nullptr && gST->ConsoleOutHandle != nullptr) {
    VOID* interface = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(gST->ConsoleOutHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &interface)))
      mGraphicsOutput = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(interface);
  }
  return mGraphicsOutput != nullptr;
}

// Reads through mGraphicsOutput without a check, so FindGraphicsOutput must have returned TRUE
// first.
BOOLEAN InDesignMode() {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = mGraphicsOutput->Mode->Info;
  return info->HorizontalResolution == UI_SCREEN_DESIGN_WIDTH && info->VerticalResolution == UI_SCREEN_DESIGN_HEIGHT;
}

// Switches to the first 1024 x 768 mode, unless the platform asked for the text console.
VOID SwitchToDesignMode() {
  if (!mSetDisplayMode || InDesignMode() || TextConsoleRequested()) return;
  for (UINT32 mode = 0; mode < mGraphicsOutput->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(mGraphicsOutput->QueryMode(mGraphicsOutput, mode, &size, &info)) || info == nullptr) continue;
    // The answer is taken before FreePool because QueryMode allocates info for the caller, who has
    // to release it for each mode tried.
    const BOOLEAN wanted = info->HorizontalResolution == UI_SCREEN_DESIGN_WIDTH &&
                           info->VerticalResolution == UI_SCREEN_DESIGN_HEIGHT;
    FreePool(info);
    if (wanted) {
      // The status is not looked at: if the switch fails, or no mode matches, the screen is built
      // at whatever size the display has now.
      mGraphicsOutput->SetMode(mGraphicsOutput, mode);
      return;
    }
  }
}

VOID BuildTextScreen() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out != nullptr) {
    out->SetMode(out, 1);
    // Mode 0 is the 80 x 25 mode, which is the size of mTextConsole.
    out->SetMode(out, 0);
    out->EnableCursor(out, FALSE);
    // The colour has to be set before ClearScreen, which fills the display with the current
    // background.
    out->SetAttribute(out, 0x0F);
    out->ClearScreen(out);
  }
  UiFillTextFrame();
  UiPresentText();
}

// Background: picture 3 on black; PageBackground: the same with the dialog band white.
EFI_STATUS BuildBackgrounds(UI_SCREEN* screen, UINT32 height, UINT32 width) {
  UI_BITMAP* const fullScreen[] = {&screen->BackBuffer, &screen->HitBuffer, &screen->Background,
                                   &screen->PageBackground};
  // On failure the buffers already allocated stay in the screen record, where UiFreeScreen finds
  // them.
  for (UI_BITMAP* bitmap : fullScreen)
    if (EFI_ERROR(UiAllocateBitmap(bitmap, height, width))) return EFI_OUT_OF_RESOURCES;
  // Black goes in first so that the area a small or absent picture leaves uncovered has a defined,
  // opaque colour.
  UiFillRect(&screen->Background, 0, 0, height, width, kBlack);
  UI_BITMAP picture = UiLoadImage(UiImageBackground);
  UiCopyBitmap(&screen->Background, &picture, 0, 0);
  UiFreeBitmap(&picture);
  UiCopyBitmap(&screen->PageBackground, &screen->Background, 0, 0);
  // Both band rows are included, hence the + 1: 721 - 115 + 1 = 607 rows.
  UiFillRect(&screen->PageBackground, UI_PAGE_BAND_TOP, 0, UI_PAGE_BAND_BOTTOM - UI_PAGE_BAND_TOP + 1, width,
             UI_COLOUR_WHITE);
  UiCopyBitmap(&screen->BackBuffer, &screen->Background, 0, 0);
  return EFI_SUCCESS;
}

// Blends the frame around Rect into the back buffer and keeps the pixels under Rect.
EFI_STATUS FrameArea(UI_SCREEN* screen, const UI_RECT& rect, UI_FRAME* frame, UI_BITMAP* under) {
  *frame = kScreenFrame;
  const UI_BITMAP inside = {nullptr, rect.Height, rect.Width};  // transparent: only the frame is blended
  UI_BITMAP framed = {};
  EFI_STATUS status = UiFrameBitmap(&framed, &inside, frame, TRUE);
  if (EFI_ERROR(status)) return status;
  // The framed bitmap is larger than the rectangle by its edges, so it starts one pixel up and
  // left: for the header at row 1, column 10 it is blended at row 0, column 9. A rectangle at row
  // or column 0 would make the unsigned subtraction wrap.
  UiBlendBitmap(&screen->BackBuffer, &framed, rect.Row - frame->TopEdge->Height, rect.Column - frame->LeftEdge->Width);
  UiFreeBitmap(&framed);
  status = UiAllocateBitmap(under, rect.Height, rect.Width);
  // For the content area, UiDrawContent copies these pixels back before it blends a page, so that
  // the page drawn before does not show through.
  if (!EFI_ERROR(status)) UiGrabRegion(under, &screen->BackBuffer, rect.Row, rect.Column);
  return status;
}

// The platform pictures the statement renderers, dialogs and controls use.
VOID LoadPictures(UI_SCREEN* screen) {
  // Each strip is freed as soon as its frames are cut, so the frames must hold pixels of their
  // own; UiFreeScreen frees them one by one.
  UI_BITMAP strip = UiLoadImage(UiImageBackArrow);
  UiCutFrames(&strip, screen->BackArrowFrames, 4, TRUE);
  UiFreeBitmap(&strip);
  strip = UiLoadImage(UiImageButtonFaces);
  UiCutFrames(&strip, screen->ButtonFaces, 3, FALSE);
  UiFreeBitmap(&strip);
  strip = UiLoadImage(UiImageStatementStrip);
  UiCutFrames(&strip, screen->StatementStrip, 3, TRUE);
  UiFreeBitmap(&strip);

  strip = UiLoadImage(UiImageHelpIcon);
  UI_BITMAP mask = UiLoadImage(UiImageHelpIconAlpha);
  // The mask is applied to the whole strip before cutting, so one call gives all three frames
  // their transparency.
  UiApplyAlphaMask(&strip, &mask);
  UiCutFrames(&strip, screen->HelpIconFrames, 3, TRUE);
  UiFreeBitmap(&strip);
  UiFreeBitmap(&mask);
  // The help-icon code is given pointers into the screen record, which is why UiFreeScreen
  // withdraws them before it frees the frames.
  UiSetHelpIcons(&screen->HelpIconFrames[0], &screen->HelpIconFrames[1]);

  strip = UiLoadImage(UiImageCheckBox);
  mask = UiLoadImage(UiImageCheckBoxAlpha);
  UiApplyAlphaMask(&strip, &mask);
  UiCutFrames(&strip, screen->CheckBoxFrames, 2, TRUE);
  UiFreeBitmap(&strip);
  UiFreeBitmap(&mask);

  screen->StatementIconA = UiLoadImage(UiImageStatementIconA);
  UiLowerImage(&screen->StatementIconA, 2);
  screen->StatementIconB = UiLoadImage(UiImageStatementIconB);
  UiLowerImage(&screen->StatementIconB, 2);
  screen->ProgressFill = UiLoadImage(UiImageProgressFill);
  screen->ProgressTrack = UiLoadImage(UiImageProgressTrack);
  screen->TabFace = UiLoadImage(UiImageTabFace);
  screen->InputField = UiLoadImage(UiImageInputField);
}

VOID CopyColours(UI_COLOUR_PAIR (&to)[3], const UI_COLOUR_PAIR (&from)[3]) {
  for (UINT32 i = 0; i < 3; ++i) to[i] = from[i];
}

constexpr UI_COLOUR_PAIR kTabColours[3] = {
    {UI_COLOUR_TEXT_GREY, UI_COLOUR_CLEAR_WHITE},
    {UI_COLOUR_SELECTION_BLUE, UI_COLOUR_CLEAR_WHITE},
    {UI_COLOUR_BLACK, UI_COLOUR_CLEAR_WHITE},
};
constexpr UI_COLOUR_PAIR kButtonColours[3] = {
    {UI_COLOUR_WHITE, UI_COLOUR_CLEAR_WHITE},
    {UI_COLOUR_WHITE, UI_COLOUR_CLEAR_WHITE},
    {UI_COLOUR_WHITE, UI_COLOUR_CLEAR_WHITE},
};

// The longest run [Top, Bottom) of equal rows in Bitmap (empty when none repeats).
VOID FindUniformRows(const UI_BITMAP& Bitmap, UINT32* Top, UINT32* Bottom) {
  *Top = *Bottom = 0;
  if (Bitmap.Pixels == nullptr || Bitmap.Width == 0) return;
  const UINTN rowBytes = static_cast<UINTN>(Bitmap.Width) * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  const auto* bytes = reinterpret_cast<const UINT8*>(Bitmap.Pixels);
  for (UINT32 start = 0; start < Bitmap.Height;) {
    UINT32 end = start + 1;
    while (end < Bitmap.Height && CompareMem(bytes + start * rowBytes, bytes + end * rowBytes, rowBytes) == 0) ++end;
    if (end - start > *Bottom - *Top && end - start > 1) {
      *Top = start;
      *Bottom = end;
    }
    start = end;
  }
}

EFI_STATUS BuildGraphicsScreen(UI_SCREEN* screen) {
  if (!FindGraphicsOutput()) return EFI_SUCCESS;
  SwitchToDesignMode();
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = mGraphicsOutput->Mode->Info;
  if (EFI_ERROR(BuildBackgrounds(screen, info->VerticalResolution, info->HorizontalResolution)))
    return EFI_OUT_OF_RESOURCES;

  screen->ContentRect = UI_CONTENT_RECT;
  if (EFI_ERROR(FrameArea(screen, screen->ContentRect, &screen->ContentFrame, &screen->ContentBackground)))
    return EFI_OUT_OF_RESOURCES;
  FindUniformRows(screen->ContentBackground, &screen->ContentUniformTop, &screen->ContentUniformBottom);
  CopyColours(screen->StatementColours, UI_STATEMENT_COLOURS);

  screen->HeaderRect = UI_HEADER_RECT;
  if (EFI_ERROR(FrameArea(screen, screen->HeaderRect, &screen->HeaderFrame, &screen->HeaderBackground)))
    return EFI_OUT_OF_RESOURCES;
  CopyColours(screen->TabColours, kTabColours);
  screen->TabLayoutFlags = UI_TAB_LAYOUT_FLAGS;
  CopyColours(screen->ButtonColours, kButtonColours);
  LoadPictures(screen);

  EFI_STATUS status = UiBuildTabs(screen);
  if (EFI_ERROR(status)) return status;
  return UiBuildControls(screen);
}

}  // namespace

VOID UiSetScreenSources(const UI_SCREEN_SOURCES* Sources) { mScreenSources = Sources; }
VOID UiSetScreenNavigation(const UI_SCREEN_NAVIGATION* Navigation) { mScreenNavigation = Navigation; }

EFI_STATUS UiBuildScreen() {
  if (mScreen != nullptr) {
    if (!mTextMode && FindGraphicsOutput()) SwitchToDesignMode();
    return EFI_ALREADY_STARTED;
  }
  // Zeroed memory makes pictures that are not built, as in text mode or after a failure, empty
  // bitmaps that UiFreeScreen hands to UiFreeBitmap like the rest.
  mScreen = static_cast<UI_SCREEN*>(AllocateZeroPool(sizeof(UI_SCREEN)));
  if (mScreen == nullptr) return EFI_OUT_OF_RESOURCES;
  if (mTextMode) {
    BuildTextScreen();
    return EFI_SUCCESS;
  }
  return BuildGraphicsScreen(mScreen);
}

VOID UiFreeScreen() {
  UI_SCREEN* screen = mScreen;
  if (screen == nullptr) return;
  UiSetHelpIcons(nullptr, nullptr);
  UiFreeTabs(screen);
  UI_SCREEN_CONTROL* const controls[] = {&screen->HelpControl, &screen->ScrollUpControl, &screen->ScrollDownControl,
                                         &screen->BackControl,  &screen->TrackAbove,      &screen->Thumb,
                                         &screen->TrackBelow};
  for (UI_SCREEN_CONTROL* control : controls) UiFreeControl(control);
  // HelpButtonImages is not listed because it shares the pixels of HelpControl's two pictures,
  // which UiFreeControl has just freed; listing it would free them twice.
  UI_BITMAP* const bitmaps[] = {&screen->BackBuffer, &screen->HitBuffer, &screen->Background, &screen->PageBackground,
                            &screen->ContentBackground, &screen->HeaderBackground, &screen->StatementIconA,
                            &screen->StatementIconB, &screen->ProgressFill, &screen->ProgressTrack, &screen->TabFace,
                            &screen->InputField, &screen->ScrollBackground, &screen->TrackBackground,
                            &screen->ThumbLine};
  for (UI_BITMAP* bitmap : bitmaps) UiFreeBitmap(bitmap);
  for (UI_BITMAP& bitmap : screen->BackArrowFrames) UiFreeBitmap(&bitmap);
  for (UI_BITMAP& bitmap : screen->ButtonFaces) UiFreeBitmap(&bitmap);
  for (UI_BITMAP& bitmap : screen->StatementStrip) UiFreeBitmap(&bitmap);
  for (UI_BITMAP& bitmap : screen->CheckBoxFrames) UiFreeBitmap(&bitmap);
  for (UI_BITMAP& bitmap : screen->HelpIconFrames) UiFreeBitmap(&bitmap);
  FreePool(mScreen);
}
