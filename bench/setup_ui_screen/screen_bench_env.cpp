/*
 * Prepares the screen and the form page that the benchmarks draw. ScreenBench starts the host
 * platform, passes the tab and help texts to the screen code and builds the screen; its destructor
 * undoes this in an order that keeps the platform alive longest. FormPages fills two page bitmaps
 * of equal size, one with rendered lines and one with a code for each pixel. A ScreenBench must
 * exist first, because FormPages reads its colours from mScreen. A failed check throws
 * std::runtime_error.
 */
#include "screen_bench_env.h"

#include <stdexcept>

#include "lib/globals.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"

namespace screenbench {
namespace {

// Only the addresses are used here, as four distinct form set identities; the integers are never
// read.
int gFormSetObjects[4];
VOID* const kFormSets[4] = {&gFormSetObjects[0], &gFormSetObjects[1], &gFormSetObjects[2], &gFormSetObjects[3]};
const CHAR16* const kTitles[4] = {u"Main", u"Advanced", u"Security", u"Boot Options"};

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

}  // namespace

FormPages::FormPages()
    : visualPixels_(size_t{UI_CONTENT_RECT.Width} * kLines * kLineHeight), hitPixels_(visualPixels_.size()) {
  visual_ = {visualPixels_.data(), kLines * kLineHeight, UI_CONTENT_RECT.Width};
  hits_ = {hitPixels_.data(), kLines * kLineHeight, UI_CONTENT_RECT.Width};
  for (UINT32 line = 0; line < kLines; ++line) {
    const bool selected = line == 2;
    const UI_COLOUR_PAIR colours = mScreen->StatementColours[selected ? 2 : 0];
    if (selected) UiFillRect(&visual_, line * kLineHeight, 0, kLineHeight, visual_.Width, colours.Background);
    // Codes start at 1, so the 24 lines use 1 to 24 and none has code 0. The full width is filled,
    // not just the text.
    UiFillRect(&hits_, line * kLineHeight, 0, kLineHeight, hits_.Width, line + 1);
    std::u16string text = u"Setting number " + std::u16string(1, static_cast<char16_t>(u'A' + line)) + u"   Enabled";
    UI_TEXT label{};
    label.Text = text.data();
    Require(!EFI_ERROR(UiRenderLabel(&label, {colours.Foreground, UI_COLOUR_CLEAR_WHITE})),
            "cannot render a statement line (font missing?)");
    // Statement pictures go into the page with their alpha; the selected one onto its highlight.
    const UINT32 row = line * kLineHeight + (kLineHeight - label.Image.Height) / 2;
    // The row centres the label: an image 30 rows high leaves 10, so it starts 5 rows down. The
    // image must not be taller than kLineHeight, as the subtraction is unsigned.
    if (selected) UiBlendBitmap(&visual_, &label.Image, row, 20);
    else UiCopyBitmap(&visual_, &label.Image, row, 20);
    UiResetText(&label);
  }
}

ScreenBench::ScreenBench() {
  platform_ = std::make_unique<host::Platform>();
  consoles_ = host::InstallConsoles(*platform_);
  graphics_ = host::InstallGraphics(*platform_);
  VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
  Require(!EFI_ERROR(platform_->LoadAndStartDriver(VELK_UI_ASSETS_DRIVER)),
          std::string("cannot start the UI assets driver ") + VELK_UI_ASSETS_DRIVER);
  mTextMode = FALSE;
  // Kept in a member because the screen code is given its address; the destructor withdraws it
  // with a null pointer.
  sources_ = {4, kFormSets, kTitles, u"Help", u"Use the arrow keys to choose an item."};
  UiSetScreenSources(&sources_);
  Require(!EFI_ERROR(UiBuildScreen()) && mScreen != nullptr && mGraphicsOutput != nullptr,
          "cannot build the setup screen on the graphics output");
  Require(mScreen->BackBuffer.Width == kScreenWidth && mScreen->BackBuffer.Height == kScreenHeight,
          "the setup screen is not 1024 x 768");
}

ScreenBench::~ScreenBench() {
  UiFreeScreen();
  UiFreeStagingBuffers();
  UiFreeHitTargets();
  UiUnloadFont();
  UiSetScreenSources(nullptr);
  mGraphicsOutput = nullptr;
  graphics_.reset();
  consoles_.reset();
  platform_.reset();
}

VOID* ScreenBench::FormSet(UINT32 index) { return kFormSets[index]; }

std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> ScreenBench::DisplayPixels() const { return graphics_->Output().Pixels(); }

}  // namespace screenbench
