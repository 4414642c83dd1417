// Mouse, click and touch input merged into the pointer state, with the pointer image kept
// on the display and out of the back buffer.
#include <deque>
#include <memory>

#include "platform/host/pointer/absolute_pointer.h"
#include "platform/host/pointer/relative_pointer.h"
#include "screen_test_env.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/draw/pointer_devices.h"
#include "velk/input_pump.h"
#include "velk/setup_ui_mode.h"

namespace screentest {
namespace {

// A mouse that reports exactly the states queued, at a chosen resolution.
struct ScriptedMouse {
  // The protocol must stay the first member, since GetState gets only its address and casts that
  // back to the whole object.
  EFI_SIMPLE_POINTER_PROTOCOL protocol{};
  EFI_SIMPLE_POINTER_MODE mode{};
  std::deque<EFI_SIMPLE_POINTER_STATE> states;
  // The protocol points at this object's own mode, so a ScriptedMouse must stay at one address
  // once built.
  explicit ScriptedMouse(UINT64 resolution) {
    mode.ResolutionX = mode.ResolutionY = resolution;
    protocol.GetState = GetState;
    protocol.Mode = &mode;
  }
  // Each call hands out one queued state. An empty queue answers EFI_NOT_READY, the protocol's way
  // of saying nothing has changed since the last read.
  static EFI_STATUS EFIAPI GetState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State) {
    auto* self = reinterpret_cast<ScriptedMouse*>(This);
    if (self->states.empty()) return EFI_NOT_READY;
    *State = self->states.front();
    self->states.pop_front();
    return EFI_SUCCESS;
  }
};
static_assert(offsetof(ScriptedMouse, protocol) == 0);

struct PumpCounter {
  INPUT_PUMP_PROTOCOL protocol{Pump};
  int calls = 0;
  // The cast relies on protocol being the first member, as in ScriptedMouse.
  static VOID EFIAPI Pump(INPUT_PUMP_PROTOCOL* This) { ++reinterpret_cast<PumpCounter*>(This)->calls; }
};

class PointerTest : public ScreenTest {
 protected:
  // The display starts as plain grey with the pointer state at (100, 100), so tests can tell
  // pointer pixels from background. The blt log is cleared last so that it holds only what the
  // test itself causes.
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
    UiFillRect(&mScreen->BackBuffer, 0, 0, 768, 1024, 0xFF808080);
    UiPresentScreen(FALSE);
    state_ = {};
    state_.X = 100;
    state_.Y = 100;
    Env().blts.clear();
  }
  // Devices are uninstalled while the boot services of the base fixture are still up.
  void TearDown() override {
    RemoveDevices();
    ScreenTest::TearDown();
  }
  // Clearing the list lets a test call this itself, between cases, and TearDown call it again
  // without uninstalling anything twice.
  void RemoveDevices() {
    for (auto& [guid, interface, handle] : installed_)
      gBS->UninstallMultipleProtocolInterfaces(handle, guid, interface, nullptr);
    installed_.clear();
  }
  // The null handle makes each device get a handle of its own. It is kept with the GUID and
  // interface because uninstalling needs all three.
  void Install(const EFI_GUID* guid, VOID* interface) {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, guid, interface, nullptr), EFI_SUCCESS);
    installed_.push_back({guid, interface, handle});
  }
  // Mice are held by unique_ptr so that their addresses, which the protocol database keeps,
  // survive growth of the vector.
  ScriptedMouse& AddMouse(UINT64 resolution) {
    mice_.push_back(std::make_unique<ScriptedMouse>(resolution));
    Install(&EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mice_.back()->protocol);
    return *mice_.back();
  }
  host::AbsolutePointer& AddTouch(host::AbsoluteRange range = {}) {
    touch_ = std::make_unique<host::AbsolutePointer>(gBS, range);
    Install(&EFI_ABSOLUTE_POINTER_PROTOCOL_GUID, touch_->Protocol());
    return *touch_;
  }
  EFI_STATUS Poll() { return UiPollPointer(&state_, &mScreen->BackBuffer); }
  void SetTouchMode(INT32 mode) {
    SETUP_UI_MODE_PROTOCOL* protocol = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&SETUP_UI_MODE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&protocol)),
              EFI_SUCCESS);
    protocol->SetMode(&mode);
  }
  // Pixel of the pointer's white body, relative to its tip.
  UINT32 BodyAt(UINT64 x, UINT64 y) const { return ScreenPixel(static_cast<UINT32>(x + 1), static_cast<UINT32>(y + 3)); }

  UI_POINTER_STATE state_{};
  std::vector<std::unique_ptr<ScriptedMouse>> mice_;
  std::unique_ptr<host::AbsolutePointer> touch_;
  struct Installed {
    const EFI_GUID* guid;
    VOID* interface;
    EFI_HANDLE handle;
  };
  std::vector<Installed> installed_;
};

// Pixels read back from the display have a zero top byte, while the back buffer keeps the opaque
// 0xFF808080.
constexpr UINT32 kGrey = 0x00808080, kWhite = 0x00FFFFFF;

TEST_F(PointerTest, MouseMovementScalesByResolution) {
  struct Case {
    UINT64 resolution;
    INT32 movementX;
    // The step is movement * 8 / resolution: 16 at resolution 16 moves 8 pixels, from 100 to 108.
    // Resolution 0 gives no movement instead of a division by zero.
    UINT64 expectedX;
  } cases[] = {{8, -3, 97}, {8, 16, 116}, {16, 16, 108}, {0, -3, 100}};
  for (const Case& c : cases) {
    state_.X = 100;
    ScriptedMouse& mouse = AddMouse(c.resolution);
    mouse.states.push_back({c.movementX, 0, 0, FALSE, FALSE});
    const EFI_STATUS status = Poll();
    EXPECT_EQ(state_.X, c.expectedX) << "resolution " << c.resolution;
    // A state that changes neither position nor buttons counts as nothing new.
    EXPECT_EQ(status, c.expectedX == 100 ? EFI_NOT_READY : EFI_SUCCESS);
    RemoveDevices();
  }
}

TEST_F(PointerTest, MoveRepaintsOneRectangleAndKeepsTheBackBufferClean) {
  host::RelativePointer mouse(gBS, 8, 8);
  Install(&EFI_SIMPLE_POINTER_PROTOCOL_GUID, mouse.Protocol());
  mouse.MoveBy(30, 20);
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.X, 130u);
  EXPECT_EQ(state_.Y, 120u);
  EXPECT_EQ(state_.Moved, 1);
  EXPECT_EQ(state_.Absolute, 0);
  ASSERT_EQ(Env().blts.size(), 1u);
  const BltCall& blt = Env().blts[0];
  EXPECT_EQ(blt.x, 100u);
  EXPECT_EQ(blt.y, 100u);
  // One rectangle covers both the old and the new 12 by 24 image: from 100 to 130 + 12 is 42 wide,
  // and from 100 to 120 + 24 is 44 high.
  EXPECT_EQ(blt.width, 30u + 12);
  EXPECT_EQ(blt.height, 20u + 24);
  EXPECT_EQ(BodyAt(130, 120), kWhite);
  // This is the same body pixel as above, still grey in the back buffer, because the image goes to
  // the display alone.
  EXPECT_EQ(PixelAt(mScreen->BackBuffer, 131, 123), 0xFF808080u);
  // A later full present shows the pointer where it now is.
  UiPresentScreen(TRUE);
  EXPECT_EQ(BodyAt(130, 120), kWhite);
}

TEST_F(PointerTest, HoldSetsDownAndReleaseClicksOnce) {
  ScriptedMouse& mouse = AddMouse(8);
  mouse.states.push_back({0, 0, 0, TRUE, FALSE});
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.PrimaryDown, 1);
  EXPECT_EQ(state_.PrimaryClick, 0);
  // Dragging starts with the press itself, before any movement.
  EXPECT_EQ(state_.Dragging, 1);

  // The click comes from the release, not from the press.
  mouse.states.push_back({0, 0, 0, FALSE, FALSE});
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.PrimaryDown, 0);
  EXPECT_EQ(state_.PrimaryClick, 1);

  state_.PrimaryClick = 0;  // the loop consumes it
  // The queue is empty, so the earlier release must not raise a second click.
  EXPECT_EQ(Poll(), EFI_NOT_READY);
  EXPECT_EQ(state_.PrimaryClick, 0);

  mouse.states.push_back({0, 0, 0, FALSE, TRUE});
  mouse.states.push_back({0, 0, 0, FALSE, FALSE});
  Poll();
  Poll();
  EXPECT_EQ(state_.SecondaryClick, 1);
}

TEST_F(PointerTest, PendingClickHoldsBackReadingUntilPublished) {
  ScriptedMouse& mouse = AddMouse(8);
  mouse.states.push_back({0, 0, 0, TRUE, FALSE});
  mouse.states.push_back({0, 0, 0, FALSE, FALSE});
  mouse.states.push_back({40, 0, 0, FALSE, FALSE});
  // Called directly, this gathers input in mMouseData without publishing it to state_. The first
  // call reads the press, the second the release, which leaves a click pending.
  UiPollRelativeDevices();
  UiPollRelativeDevices();
  EXPECT_EQ(mMouseData.LeftClickPending, 1);
  UiPollRelativeDevices();
  EXPECT_EQ(mouse.states.size(), 1u) << "the movement after the click is not read yet";
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.PrimaryClick, 1);
  // The click is published at 100, where the button was released. Had the movement been read along
  // with it, the click would have landed at 140.
  EXPECT_EQ(state_.X, 100u);
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.X, 140u);
}

TEST_F(PointerTest, CornerClampsAndRepaintsInsideTheScreen) {
  ScriptedMouse& mouse = AddMouse(8);
  mouse.states.push_back({5000, 5000, 0, FALSE, FALSE});
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  // 100 + 5000 stops at the last column of the 1024 by 768 screen. Only the tip of the image fits
  // there, so the repainted rectangle has to be cut to the screen.
  EXPECT_EQ(state_.X, 1023u);
  EXPECT_EQ(state_.Y, 767u);
  ASSERT_EQ(Env().blts.size(), 1u);
  const BltCall& blt = Env().blts[0];
  EXPECT_LE(blt.x + blt.width, 1024u);
  EXPECT_LE(blt.y + blt.height, 768u);
  EXPECT_EQ(ScreenPixel(1023, 767), 0x00000000u) << "the pointer's tip outline";
  // The way back overshoots as well and must stop at 0 rather than wrap round.
  mouse.states.push_back({-5000, -5000, 0, FALSE, FALSE});
  Poll();
  EXPECT_EQ(state_.X, 0u);
  EXPECT_EQ(state_.Y, 0u);
}

TEST_F(PointerTest, TouchPositionsAbsolutelyAndHidesThePointer) {
  host::AbsolutePointer& touch = AddTouch();
  // This puts a pointer image on the display first, so that the touch has an old one to erase.
  UiNotePointerImage(100, 100, TRUE);
  UiPresentScreen(TRUE);
  ASSERT_EQ(BodyAt(100, 100), kWhite);

  touch.Report(2048, 1024, EFI_ABSP_TouchActive);
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  // With the device range ending at 4095, 2048 * 1024 / 4095 is 512.1, cut to 512. Y gives 192 in
  // the same way.
  EXPECT_EQ(state_.X, 512u);
  EXPECT_EQ(state_.Y, 1024u * 768 / 4095);
  EXPECT_EQ(state_.Absolute, 1);
  EXPECT_EQ(state_.PrimaryDown, 1);
  EXPECT_EQ(BodyAt(100, 100), kGrey) << "the old image is erased";
  UiPresentScreen(TRUE);
  EXPECT_EQ(BodyAt(512, state_.Y), kGrey) << "no pointer image while touch is used";

  touch.Report(2048, 1024, 0);
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.PrimaryClick, 1) << "a tap";
  EXPECT_EQ(state_.PrimaryDown, 0);

  // The mouse brings the image back.
  ScriptedMouse& mouse = AddMouse(8);
  // The mouse goes on from where the touch left off: 512 + 8 is 520.
  mouse.states.push_back({8, 0, 0, FALSE, FALSE});
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.Absolute, 0);
  EXPECT_EQ(BodyAt(state_.X, state_.Y), kWhite);
}

TEST_F(PointerTest, TouchModeTwoIgnoresTouchAndZeroReadsAsOne) {
  host::AbsolutePointer& touch = AddTouch();
  SetTouchMode(2);
  touch.Report(2048, 2048, EFI_ABSP_TouchActive);
  EXPECT_EQ(Poll(), EFI_NOT_READY);
  EXPECT_EQ(state_.Absolute, 0);

  SetTouchMode(0);
  // Starting from -1 shows that GetMode really wrote the value.
  INT32 mode = -1;
  SETUP_UI_MODE_PROTOCOL* protocol = nullptr;
  gBS->LocateProtocol(&SETUP_UI_MODE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&protocol));
  ASSERT_EQ(protocol->GetMode(&mode), EFI_SUCCESS);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(protocol->GetMode(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(protocol->SetMode(nullptr), EFI_INVALID_PARAMETER);
  // No new contact is reported after the mode change, so this poll has to find the one that mode 2
  // passed over.
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.X, 512u);
  EXPECT_EQ(state_.Absolute, 1);
}

TEST_F(PointerTest, PointerEnabledZeroStopsAllPolling) {
  ScriptedMouse& mouse = AddMouse(8);
  host::AbsolutePointer& touch = AddTouch();
  EXPECT_EQ(Poll(), EFI_NOT_READY);
  SETUP_UI_FLAGS* flags = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&SETUP_UI_FLAGS_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&flags)),
            EFI_SUCCESS);
  EXPECT_EQ(flags->FiltersChanged, 1);
  flags->PointerEnabled = 0;
  mouse.states.push_back({16, 0, 0, TRUE, FALSE});
  touch.Report(100, 100, EFI_ABSP_TouchActive);
  EXPECT_EQ(Poll(), EFI_NOT_READY);
  // The state is still queued, so the mouse was not even read. Reading and dropping it would leave
  // 0 here.
  EXPECT_EQ(mouse.states.size(), 1u);
  flags->PointerEnabled = 1;
  // Input that waited while polling was off is delivered once it is on again.
  EXPECT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(mouse.states.size(), 0u);
}

TEST_F(PointerTest, ResetForgetsButtonsAndMovement) {
  ScriptedMouse& mouse = AddMouse(8);
  mouse.states.push_back({16, 0, 0, TRUE, FALSE});
  // The press and the 16 pixels are now in mMouseData but not yet in state_, which is the moment a
  // reset has to cover.
  UiPollRelativeDevices();
  EXPECT_EQ(mMouseData.LeftHeld, 1);
  UiResetPointer();
  EXPECT_EQ(mMouseData.LeftHeld, 0);
  EXPECT_EQ(mMouseData.DeltaX, 0);
  // Nothing gathered before the reset may surface later, neither as a move nor as a held button.
  EXPECT_EQ(Poll(), EFI_NOT_READY);
}

TEST_F(PointerTest, EveryPollPumpsTheInputDevices) {
  PumpCounter pump;
  Install(&INPUT_PUMP_PROTOCOL_GUID, &pump.protocol);
  Poll();
  Poll();
  // One pump call for each poll, even though this test adds no pointer device.
  EXPECT_EQ(pump.calls, 2);
}

TEST_F(PointerTest, DrawPointerPaintsOnlyItsRectangle) {
  EXPECT_EQ(UiDrawPointer(nullptr, &mScreen->BackBuffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiDrawPointer(&state_, nullptr), EFI_INVALID_PARAMETER);
  state_.X = 1020;
  state_.Y = 760;
  ASSERT_EQ(UiDrawPointer(&state_, &mScreen->BackBuffer), EFI_SUCCESS);
  ASSERT_EQ(Env().blts.size(), 1u);
  // The 12 by 24 image is cut at the screen edges: 1024 - 1020 leaves 4 columns and 768 - 760
  // leaves 8 rows.
  EXPECT_EQ(Env().blts[0].width, 4u);
  EXPECT_EQ(Env().blts[0].height, 8u);
  EXPECT_EQ(BodyAt(1020, 760), kWhite);
  // In text mode there is no pointer image to draw, so valid arguments still give EFI_NOT_READY.
  mTextMode = TRUE;
  EXPECT_EQ(UiDrawPointer(&state_, &mScreen->BackBuffer), EFI_NOT_READY);
}

TEST_F(PointerTest, StartTouchDropsStaleContacts) {
  host::AbsolutePointer& touch = AddTouch();
  // This contact is made before touch input starts, so it must not turn into a press at the first
  // poll.
  touch.Report(3000, 3000, EFI_ABSP_TouchActive);
  UiStartTouch();
  EXPECT_EQ(mTouchData.TouchStarted, 1);
  EXPECT_EQ(mTouchData.DeviceCount, 1u);
  EXPECT_EQ(Poll(), EFI_NOT_READY) << "the stale contact was read and dropped";
}

}  // namespace
}  // namespace screentest

#include "platform/host/pointer/pointer_devices.h"

namespace screentest {
namespace {

// The platform's own devices, fed as the input script feeds them: screen pixels in, the
// same pixels out of the UI's scaling.
TEST_F(PointerTest, PlatformDevicesRoundTripScreenPixels) {
  auto devices = host::InstallPointerDevices(*Env().platform);
  devices->Mouse()->onNothingToRead = nullptr;
  devices->TouchScreen()->onNothingToRead = nullptr;
  state_ = {};
  state_.X = 512;  // where the setup screen puts the pointer
  state_.Y = 384;
  devices->MoveTo(300, 200);
  ASSERT_EQ(Poll(), EFI_SUCCESS);  // into the corner
  ASSERT_EQ(Poll(), EFI_SUCCESS);  // and on to the pixel
  EXPECT_EQ(state_.X, 300u);
  EXPECT_EQ(state_.Y, 200u);

  devices->Touch(700, 500, true);
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.X, 700u);
  EXPECT_EQ(state_.Y, 500u);
  devices->Touch(700, 500, false);
  ASSERT_EQ(Poll(), EFI_SUCCESS);
  EXPECT_EQ(state_.PrimaryClick, 1);
}

}  // namespace
}  // namespace screentest
