/*
 * Runs the UI code on one simulated firmware platform that lives for the whole test program, while
 * each test starts from reset global state. The display's Blt and the console's cursor call are
 * replaced by wrappers that log into the shared TestPlatform and then pass the call on, so tests
 * can check both the calls and the resulting pixels. ScreenTest::SetUp frees what the test before
 * left, resets the globals, selects 1024 x 768 and empties the logs last. Derived fixtures must
 * call it before they change any of that state.
 */
#include "screen_test_env.h"

#include <cstring>

#include "lib/globals.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/touch_mode.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/draw/pointer_devices.h"
#include "tests/setup_ui_support/ui_test_assets.h"

namespace screentest {
namespace {

TestPlatform gEnv{};
EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT gRealBlt = nullptr;
EFI_TEXT_SET_CURSOR_POSITION gRealSetCursor = nullptr;

// Only copies from memory to the display are logged; fills and other operations pass through
// unrecorded. The real function still runs, because ScreenPixel reads what actually reached the
// display.
EFI_STATUS EFIAPI RecordingBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Buffer,
                               EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                               UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  if (Operation == EfiBltBufferToVideo)
    gEnv.blts.push_back({Buffer, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta});
  return gRealBlt(This, Buffer, Operation, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta);
}

EFI_STATUS EFIAPI RecordingSetCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Column, UINTN Row) {
  gEnv.cursorMoves.emplace_back(static_cast<int>(Column), static_cast<int>(Row));
  return gRealSetCursor(This, Column, Row);
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform_ = std::make_unique<host::Platform>();
    consoles_ = host::InstallConsoles(*platform_);
    graphics_ = host::InstallGraphics(*platform_);
    VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
    gEnv.platform = platform_.get();
    gEnv.consoles = consoles_.get();
    gEnv.graphics = graphics_.get();
    EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = graphics_->Output().Protocol();
    // The original must be saved before it is replaced, or the wrapper would end up calling
    // itself.
    gRealBlt = gop->Blt;
    gop->Blt = RecordingBlt;
    gRealSetCursor = gST->ConOut->SetCursorPosition;
    gST->ConOut->SetCursorPosition = RecordingSetCursor;
    // The provider gets the address of the set, not its contents, so a test can make pictures
    // disappear later.
    InstallUiTestAssets(&gEnv.missingImages);
  }
  // The UI's memory is freed and the real functions are put back while the platform still exists.
  // The platform goes last, since the consoles and graphics were installed on it.
  void TearDown() override {
    UiFreeScreen();
    UiFreeStagingBuffers();
    UiFreeHitTargets();
    UiUnloadFont();
    graphics_->Output().Protocol()->Blt = gRealBlt;
    gST->ConOut->SetCursorPosition = gRealSetCursor;
    graphics_.reset();
    consoles_.reset();
    platform_.reset();
  }

 private:
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
};

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the object and deletes it.
const auto* const gRegistered = ::testing::AddGlobalTestEnvironment(new Environment);

// Only the addresses matter: they give four distinct form set handles.
int gFormSetObjects[4];

}  // namespace

TestPlatform& Env() { return gEnv; }

VOID* const kFormSets[4] = {&gFormSetObjects[0], &gFormSetObjects[1], &gFormSetObjects[2], &gFormSetObjects[3]};
const CHAR16* const kTitles[4] = {u"Main", u"Advanced", u"Security", u"Boot Options"};

size_t OutstandingPool() { return gEnv.platform->OutstandingPoolAllocations(); }

void ScreenTest::SetUp() {
  UiFreeScreen();
  UiFreeStagingBuffers();
  UiFreeHitTargets();
  mTextMode = FALSE;
  mGraphicsOutput = nullptr;
  mSetDisplayMode = TRUE;
  mTouchMode = 0;
  mSetupUiFlags = {1, 1};
  UiResetPointer();
  mTouchData.TouchActive = mTouchData.TapPending = mTouchData.AltActive = mTouchData.AltTapPending = 0;
  mTouchData.CurrentX = mTouchData.CurrentY = 0;
  mTouchData.TouchStarted = 0;
  mTouchData.Dimensions = {};
  UiNotePointerImage(0, 0, FALSE);
  gEnv.missingImages.clear();
  SwitchDisplay(1024, 768);
  sources_ = {4, kFormSets, kTitles, u"Help", u"Use the arrow keys to choose an item."};
  UiSetScreenSources(&sources_);
  UiSetScreenNavigation(nullptr);
  // The logs are cleared at the end, so nothing done while preparing counts as the test's own.
  gEnv.blts.clear();
  gEnv.cursorMoves.clear();
}

void ScreenTest::TearDown() {
  UiSetScreenSources(nullptr);
  UiSetScreenNavigation(nullptr);
}

void ScreenTest::SwitchDisplay(UINT32 width, UINT32 height) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = gEnv.graphics->Output().Protocol();
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    ASSERT_EQ(gop->QueryMode(gop, mode, &size, &info), EFI_SUCCESS);
    // The comparison is finished before the mode information is freed, since that buffer belongs
    // to the caller of QueryMode.
    const bool match = info->HorizontalResolution == width && info->VerticalResolution == height;
    gBS->FreePool(info);
    if (match) {
      ASSERT_EQ(gop->SetMode(gop, mode), EFI_SUCCESS);
      return;
    }
  }
  // A fatal failure leaves only this function; the calling test goes on in the old mode.
  FAIL() << "no mode " << width << " x " << height;
}

UINT32 ScreenTest::ScreenPixel(UINT32 x, UINT32 y) const {
  const host::GraphicsOutput& output = gEnv.graphics->Output();
  const auto pixels = output.Pixels();
  // Pixels lie row by row: on a 1024-pixel display (301, 203) is index 203 * 1024 + 301 = 208173.
  // An index past the end throws.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = pixels.at(size_t{y} * output.Current().width + x);
  p.Reserved = 0;
  return UiPixelValue(p);
}

UINT32 ScreenTest::PixelAt(const UI_BITMAP& bitmap, UINT32 x, UINT32 y) {
  return UiPixelValue(bitmap.Pixels[size_t{y} * bitmap.Width + x]);
}

}  // namespace screentest
