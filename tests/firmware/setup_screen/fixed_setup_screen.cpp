/*
 * Feeds constant tabs, titles and help text to the UI's screen code and draws the form page
 * itself, so that each run starts from the same inputs. The sources are set before the screen is
 * built, and the build comes before the line drawing, which takes its colours from mScreen.
 * Finished lines collect in mPage, which the content drawing then shows scrolled. Early error
 * returns keep what was allocated, so callers run FreeFixedSetupScreen after a failure too.
 */
#include "tests/firmware/setup_screen/fixed_setup_screen.h"

#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/font.h"

namespace {

constexpr UINT32 kPageWidth = UI_CONTENT_RECT.Width;
constexpr UINT32 kLineHeight = 40;
constexpr UINT32 kLineCount = 16;
constexpr UINT32 kSelectedLine = 2;
constexpr UINT32 kTextColumn = 20;
// One and a half lines of 40 pixels, so the scrolled view begins in the middle of a line.
constexpr UINT64 kScrollOffset = 60;

// The tabs are told apart by these addresses only.
UINT8 mFormSetTokens[4];
VOID* const mFormSets[4] = {&mFormSetTokens[0], &mFormSetTokens[1], &mFormSetTokens[2], &mFormSetTokens[3]};
const CHAR16* const mTitles[4] = {u"Main", u"Advanced", u"Security", u"Boot Options"};
const UI_SCREEN_SOURCES mSources = {4, mFormSets, mTitles, u"Help", u"Use the arrow keys to choose an item."};

// Starts empty because FreeFixedSetupScreen frees both bitmaps even when a failed build never
// allocated them.
UI_BITMAP mPage = {};
UI_BITMAP mHitPage = {};

// "Setting number A   Enabled" for line 0, B for line 1, ...
constexpr CHAR16 kLineTemplate[] = u"Setting number ?   Enabled";
// Index of the '?' in the template, counted from 0; it must move with the wording.
constexpr UINTN kLetterIndex = 15;

EFI_STATUS DrawLine(UINT32 Line) {
  const BOOLEAN selected = Line == kSelectedLine;
  const UI_COLOUR_PAIR colours = mScreen->StatementColours[selected ? 2 : 0];
  if (selected) UiFillRect(&mPage, Line * kLineHeight, 0, kLineHeight, kPageWidth, colours.Background);
  CHAR16 text[sizeof kLineTemplate / sizeof kLineTemplate[0]];
  for (UINTN i = 0; i < sizeof kLineTemplate / sizeof kLineTemplate[0]; ++i) text[i] = kLineTemplate[i];
  text[kLetterIndex] = static_cast<CHAR16>(u'A' + Line);
  UI_TEXT label = {};
  label.Text = text;
  const EFI_STATUS status = UiRenderLabel(&label, {colours.Foreground, UI_COLOUR_CLEAR_WHITE});
  if (!EFI_ERROR(status)) {
    // Statement pictures enter the page with their alpha on a coloured line, opaque elsewhere.
    const UINT32 row = Line * kLineHeight + (kLineHeight - label.Image.Height) / 2;
    if (selected) UiBlendBitmap(&mPage, &label.Image, row, kTextColumn);
    else UiCopyBitmap(&mPage, &label.Image, row, kTextColumn);
  }
  // Runs after a failed render as well, so the label is reset on both paths.
  UiResetText(&label);
  return status;
}

}  // namespace

EFI_STATUS DrawFixedSetupScreen() {
  UiSetScreenSources(&mSources);
  UiSetScreenNavigation(nullptr);
  EFI_STATUS status = UiBuildScreen();
  if (EFI_ERROR(status)) return status;
  if (mScreen->BackBuffer.Pixels == nullptr) return EFI_UNSUPPORTED;  // no graphics output
  if (EFI_ERROR(UiAllocateBitmap(&mPage, kLineCount * kLineHeight, kPageWidth)) ||
      EFI_ERROR(UiAllocateBitmap(&mHitPage, kLineCount * kLineHeight, kPageWidth)))
    return EFI_OUT_OF_RESOURCES;
  for (UINT32 line = 0; line < kLineCount; ++line) {
    status = DrawLine(line);
    if (EFI_ERROR(status)) return status;
  }
  const UI_FORM_VIEW view = {&mPage, &mHitPage, nullptr, nullptr, 0, 2};
  // A local variable because UiDrawContent takes the offset by address, which the constant cannot
  // offer.
  UINT64 offset = kScrollOffset;
  UiDrawTabBar(mFormSets[0], mFormSets[2]);
  UiDrawContent(&view, &offset);
  UiPresentScreen(FALSE);
  return EFI_SUCCESS;
}

VOID FreeFixedSetupScreen() {
  UiFreeBitmap(&mPage);
  UiFreeBitmap(&mHitPage);
  UiFreeScreen();
  UiFreeStagingBuffers();
  UiFreeHitTargets();
  UiUnloadFont();
  UiSetScreenSources(nullptr);
}
