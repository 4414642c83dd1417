#include "dialog_test_env.h"

#include <cstring>

#include "lib/globals.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/input/input_script.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/touch_mode.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/draw/pointer.h"
#include "tests/setup_ui_support/ui_test_assets.h"

namespace dialogtest {
namespace {

TestPlatform gEnv{};
EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT gRealBlt = nullptr;

EFI_STATUS EFIAPI RecordingBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Buffer,
                               EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                               UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  const EFI_STATUS status =
      gRealBlt(This, Buffer, Operation, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta);
  if (Operation == EfiBltBufferToVideo) gEnv.blts.push_back({DestinationX, DestinationY, Width, Height, status});
  return status;
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform_ = std::make_unique<host::Platform>();
    consoles_ = host::InstallConsoles(*platform_);
    graphics_ = host::InstallGraphics(*platform_);
    pointers_ = host::InstallPointerDevices(*platform_);
    VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
    host::InstallHiiServices(*platform_);
    gEnv = {platform_.get(), consoles_.get(), graphics_.get(), pointers_.get(), {}};
    EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = graphics_->Output().Protocol();
    gRealBlt = gop->Blt;
    gop->Blt = RecordingBlt;
    InstallUiTestAssets();
  }
  void TearDown() override {
    UiFreeScreen();
    UiFreeStagingBuffers();
    UiUnloadFont();
    pointers_.reset();
    graphics_->Output().Protocol()->Blt = gRealBlt;
    graphics_.reset();
    consoles_.reset();
    platform_.reset();
  }

 private:
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
  std::unique_ptr<host::PointerDevices> pointers_;
};

// The initialiser runs before main and so registers the environment in time; GoogleTest takes
// ownership of the object.
const auto* const gRegistered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

TestPlatform& Env() { return gEnv; }

// Each string has its own heap object, so growth of strings_ moves only the owning pointers and
// the returned address stays valid as long as this Items.
CHAR16* Items::Keep(const std::u16string& text) {
  strings_.push_back(std::make_unique<std::u16string>(text));
  return strings_.back()->data();
}

// The list is stored as void pointers so that lists_ can own both line and choice lists. No texts
// give a list holding just the terminator.
UI_TEXT_LINE** Items::Lines(std::vector<std::u16string> texts, UINT32 colour) {
  auto list = std::make_unique<std::vector<void*>>();
  for (const auto& text : texts) {
    lines_.push_back(std::make_unique<UI_TEXT_LINE>(UI_TEXT_LINE{0, colour, Keep(text)}));
    list->push_back(lines_.back().get());
  }
  list->push_back(nullptr);
  lists_.push_back(std::move(list));
  return reinterpret_cast<UI_TEXT_LINE**>(lists_.back()->data());
}

// Values count up from firstValue: three names with the default 100 get 100, 101 and 102.
UI_CHOICE** Items::Choices(std::vector<std::u16string> texts, UINT64 firstValue) {
  auto list = std::make_unique<std::vector<void*>>();
  for (const auto& text : texts) {
    choices_.push_back(std::make_unique<UI_CHOICE>(UI_CHOICE{Keep(text), firstValue++}));
    list->push_back(choices_.back().get());
  }
  list->push_back(nullptr);
  lists_.push_back(std::move(list));
  return reinterpret_cast<UI_CHOICE**>(lists_.back()->data());
}

void DialogTest::SetUp() {
  mTextMode = FALSE;
  mTickCounter = 0;
  gEnv.consoles->Keys().Clear();
  gEnv.blts.clear();
}

void DialogTest::TearDown() {
  // The platform holds a raw pointer to the input, so it is detached before the object is
  // destroyed.
  if (input_) gEnv.platform->RemoveIdleSource(input_.get());
  input_.reset();
  // A screen context built for text mode has no pictures: the next test builds its own.
  if (mTextMode) UiFreeScreen();
  mTextMode = FALSE;
}

void DialogTest::Script(const std::string& script) {
  if (input_) gEnv.platform->RemoveIdleSource(input_.get());
  scriptStart_ = gEnv.platform->Now();
  input_ = std::make_unique<host::ScriptedInput>(host::ParseInputScript(script), scriptStart_, gEnv.consoles->Keys());
  input_->SetPointerSink(gEnv.pointers);
  gEnv.platform->AddIdleSource(input_.get());
}

double DialogTest::SecondsSinceScript() const {
  // Now() counts in units of 100 ns: a difference of 25,000,000 gives 2.5 seconds.
  return static_cast<double>(gEnv.platform->Now() - scriptStart_) / 1e7;
}

UINT32 DialogTest::ScreenPixel(UINT32 x, UINT32 y) const {
  const host::GraphicsOutput& output = gEnv.graphics->Output();
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = output.Pixels().at(size_t{y} * output.Current().width + x);
  // A Blt pixel is stored as blue, green, red, reserved. With the last byte zeroed, a
  // little-endian read of red 0x11, green 0x22, blue 0x33 gives 0x00112233.
  p.Reserved = 0;
  UINT32 value;
  std::memcpy(&value, &p, 4);
  return value;
}

DialogTest::Frame DialogTest::Screen() const {
  const host::GraphicsOutput& output = gEnv.graphics->Output();
  Frame frame{output.Current().width, {}};
  for (EFI_GRAPHICS_OUTPUT_BLT_PIXEL p : output.Pixels()) {
    p.Reserved = 0;
    UINT32 value;
    std::memcpy(&value, &p, 4);
    frame.pixels.push_back(value);
  }
  return frame;
}

void DialogTest::SaveScreenshot(const std::string& name) const {
  gEnv.graphics->SaveScreenshot(std::string(VELK_DIALOG_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

std::vector<std::string> DialogTest::TextLines() const { return gEnv.consoles->ScreenLines(); }

void DialogTest::UseTextMode() {
  // Drops a context built for graphics, so that the next dialog builds one for text mode.
  UiFreeScreen();
  mTextMode = TRUE;
}

size_t DialogTest::FullScreenBlts() const {
  size_t count = 0;
  // Each comparison adds 0 or 1; the size is that of the 1024 x 768 test display.
  for (const BltCall& blt : gEnv.blts) count += blt.width == 1024 && blt.height == 768;
  return count;
}

void DialogTest::ExpectBltsInsideTheDisplay() const {
  const host::GraphicsOutput& output = gEnv.graphics->Output();
  const UINTN width = output.Current().width, height = output.Current().height;
  for (const BltCall& blt : gEnv.blts) {
    EXPECT_LE(blt.x + blt.width, width) << "Blt at " << blt.x << "," << blt.y;
    EXPECT_LE(blt.y + blt.height, height) << "Blt at " << blt.x << "," << blt.y;
    EXPECT_EQ(blt.status, EFI_SUCCESS) << "Blt at " << blt.x << "," << blt.y;
  }
}

size_t DialogTest::OutstandingPool() const { return gEnv.platform->OutstandingPoolAllocations(); }

}  // namespace dialogtest
