// The mouse and the touch screen fed by scripted input, read the way the setup UI reads
// them: relative counts scaled by eight pixels per millimetre, touch positions scaled by
// screen size over the device range.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/input/scripted_input.h"
#include "platform/host/pointer/input_pump.h"
#include "platform/host/pointer/pointer_devices.h"

namespace {

struct MouseRead {
  INT64 x = 0, y = 0;  // the reader's pointer: pixels after its scaling, kept on the screen
  std::string buttons;  // one letter per report: L, R, B(oth) or - (none)
};

class PointersOnPlatform : public ::testing::Test {
 protected:
  void Install(const host::PointerOptions& options = {}, host::Resolution screen = {1024, 768}) {
    consoles_ = host::InstallConsoles(platform_);
    graphics_ = host::InstallGraphics(platform_, {.startMode = screen});
    pointers_ = host::InstallPointerDevices(platform_, options);
  }
  // Needs Install to have run, since keys go to the queue of consoles_ and pointer actions to
  // pointers_. The platform draws on the script as an idle source.
  void Play(const char* script) {
    input_ = std::make_unique<host::ScriptedInput>(host::ParseInputScript(script), platform_.Now(), consoles_->Keys());
    input_->SetPointerSink(pointers_.get());
    platform_.AddIdleSource(input_.get());
  }
  void TearDown() override {
    // The script goes first because it holds pointers to the key queue and the pointer devices;
    // the devices then go in the reverse order of Install.
    if (input_) platform_.RemoveIdleSource(input_.get());
    pointers_.reset();
    graphics_.reset();
    consoles_.reset();
  }

  // Polls the mouse until the script runs out, as a reader does: its pointer starts at
  // (startX, startY), moves by the counts scaled at 8 px per mm and stays on the screen.
  MouseRead ReadMouse(INT64 startX = 512, INT64 startY = 384, host::Resolution screen = {1024, 768}) {
    EFI_SIMPLE_POINTER_PROTOCOL* mouse = pointers_->Mouse()->Protocol();
    MouseRead read{startX, startY};
    try {
      for (;;) {
        EFI_SIMPLE_POINTER_STATE state{};
        if (mouse->GetState(mouse, &state) != EFI_SUCCESS) continue;
        if (mouse->Mode->ResolutionX) read.x += INT64{state.RelativeMovementX} * 8 / INT64(mouse->Mode->ResolutionX);
        if (mouse->Mode->ResolutionY) read.y += INT64{state.RelativeMovementY} * 8 / INT64(mouse->Mode->ResolutionY);
        read.x = std::clamp<INT64>(read.x, 0, screen.width - 1);
        read.y = std::clamp<INT64>(read.y, 0, screen.height - 1);
        if (state.RelativeMovementX == 0 && state.RelativeMovementY == 0)
          read.buttons += state.LeftButton ? (state.RightButton ? 'B' : 'L') : (state.RightButton ? 'R' : '-');
      }
    } catch (const host::InputExhausted&) {
    }
    return read;
  }
  std::vector<EFI_ABSOLUTE_POINTER_STATE> ReadTouch() {
    EFI_ABSOLUTE_POINTER_PROTOCOL* touch = pointers_->TouchScreen()->Protocol();
    std::vector<EFI_ABSOLUTE_POINTER_STATE> states;
    try {
      for (;;) {
        EFI_ABSOLUTE_POINTER_STATE state{};
        if (touch->GetState(touch, &state) == EFI_SUCCESS) states.push_back(state);
      }
    } catch (const host::InputExhausted&) {
    }
    return states;
  }

  // Declared before the devices, so it is destroyed after them.
  host::Platform platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
  std::unique_ptr<host::PointerDevices> pointers_;
  std::unique_ptr<host::ScriptedInput> input_;
};

TEST_F(PointersOnPlatform, EachDeviceHasItsOwnHandleWithADevicePath) {
  Install();
  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  for (const EFI_GUID* protocol : {&EFI_SIMPLE_POINTER_PROTOCOL_GUID, &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID}) {
    UINTN count = 0;
    EFI_HANDLE* handles = nullptr;
    ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, protocol, nullptr, &count, &handles), EFI_SUCCESS);
    ASSERT_EQ(count, 1u);
    VOID* path = nullptr;
    EXPECT_EQ(bs->HandleProtocol(handles[0], &EFI_DEVICE_PATH_PROTOCOL_GUID, &path), EFI_SUCCESS);
    // LocateHandleBuffer allocates the array, and the caller has to free it.
    bs->FreePool(handles);
  }
  EXPECT_NE(pointers_->MouseHandle(), pointers_->TouchHandle());
  EXPECT_NE(pointers_->MouseHandle(), platform_.SystemTable()->ConsoleOutHandle);
}

TEST_F(PointersOnPlatform, ScriptedMovesArriveAsCountsThatScaleBackToThePixels) {
  // 8 and 16 counts per mm map a pixel to whole counts; 10, 12 and 25 do not. At 10 a pixel is
  // 1.25 counts, and a single count reads back as 1 * 8 / 10 = 0, so plain rounding would lose the
  // three one-pixel steps at the end of the script.
  for (UINT64 resolution : {8u, 16u, 10u, 12u, 25u}) {
    SCOPED_TRACE("resolution " + std::to_string(resolution));
    Install({.mouseResolutionX = resolution, .mouseResolutionY = resolution});
    Play("move 100 50 rmove -3 0 rmove 7 -11 rmove 1 1 rmove 1 1 rmove 1 1");
    const MouseRead read = ReadMouse();
    // The first move counts in full because the pointer starts at 0,0, so the sums are 107 and 42.
    EXPECT_EQ(read.x, 100 - 3 + 7 + 3);
    EXPECT_EQ(read.y, 50 - 11 + 3);
    TearDown();
  }
}

TEST_F(PointersOnPlatform, AnAbsoluteMoveReachesThePixelWhereverTheReadersPointerWas) {
  struct Case {
    INT64 startX, startY;
  };
  for (const Case c : {Case{0, 0}, Case{512, 384}, Case{1023, 767}}) {
    SCOPED_TRACE(std::to_string(c.startX) + ", " + std::to_string(c.startY));
    Install();
    Play("move 315 89 rmove 5 5 move 40 700");
    const MouseRead read = ReadMouse(c.startX, c.startY);
    EXPECT_EQ(read.x, 40);
    EXPECT_EQ(read.y, 700);
    TearDown();
  }
}

TEST_F(PointersOnPlatform, MovesStopAtTheScreenEdgesAndAnAbsentAxisReportsNothing) {
  Install({.mouseResolutionX = 8, .mouseResolutionY = 0}, {800, 600});
  Play("move 5000 5000 rmove 10 10 rmove -20 0");
  const MouseRead read = ReadMouse(400, 300, {800, 600});
  EXPECT_EQ(read.x, 799 - 20);
  EXPECT_EQ(read.y, 300) << "the absent axis never moves";
}

TEST_F(PointersOnPlatform, EveryButtonChangeIsItsOwnReportEvenWhenReadLate) {
  Install();
  Play("click 10 10 rclick");
  // The move to 10,10 adds no letter; each click then adds one for the press and one for the
  // release.
  EXPECT_EQ(ReadMouse().buttons, "L-R-");

  // Press and release before any read: both still show, in order.
  host::RelativePointer& mouse = *pointers_->Mouse();
  mouse.SetButton(host::PointerButton::Left, true);
  mouse.SetButton(host::PointerButton::Left, false);
  mouse.SetButton(host::PointerButton::Left, false);  // no change, no report
  EXPECT_EQ(ReadMouse().buttons, "L-");
}

TEST_F(PointersOnPlatform, TapsScaleIntoTheDeviceRangeSoTheReaderFindsThePixel) {
  struct Case {
    host::AbsoluteRange range;
    host::Resolution screen;
    INT32 x, y;
  };
  const Case cases[] = {
      {{0, 0, 4095, 4095}, {1024, 768}, 512, 384},
      {{0, 0, 4095, 4095}, {1024, 768}, 1023, 767},
      {{0, 0, 4095, 4095}, {1024, 768}, 0, 0},  // never reported as 0 (no position)
      {{0, 0, 32767, 32767}, {1920, 1080}, 1919, 1},
      {{100, 100, 4195, 4195}, {800, 600}, 400, 300},
  };
  // The reader truncates, so the device value has to be rounded up. Pixel 512 of 1024 lies at 512
  // * 4095 / 1024 = 2047.5: 2047 would read back as 511, while 2048 reads back as 512. Pixel 0
  // needs a value that is not 0 yet still scales to 0, such as 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " on " + std::to_string(c.screen.width));
    Install({.touchRange = c.range}, c.screen);
    Play(("tap " + std::to_string(c.x) + " " + std::to_string(c.y)).c_str());
    const auto states = ReadTouch();
    // A tap is two reports, finger down and finger up, and both carry the position.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].ActiveButtons, EFI_ABSP_TouchActive);
    EXPECT_EQ(states[1].ActiveButtons, 0u);
    const UINT64 rangeX = c.range.maxX - c.range.minX, rangeY = c.range.maxY - c.range.minY;
    for (const auto& s : states) {
      EXPECT_NE(s.CurrentX, 0u);
      EXPECT_GE(s.CurrentX, c.range.minX);
      EXPECT_LE(s.CurrentX, c.range.maxX);
      if (c.range.minX == 0) {  // the reader does not subtract the minimum
        EXPECT_EQ(s.CurrentX * c.screen.width / rangeX, UINT64(c.x));
        EXPECT_EQ(s.CurrentY * c.screen.height / rangeY, UINT64(c.y));
      }
    }
    TearDown();
  }
}

TEST_F(PointersOnPlatform, TouchScalingFollowsTheCurrentVideoMode) {
  Install();
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = graphics_->Output().Protocol();
  // The mode changes after the devices are installed. Scaling by the old width of 1024 would give
  // 1600 for pixel 400, which reads back as 312.
  ASSERT_EQ(gop->SetMode(gop, 0), EFI_SUCCESS);  // 800 x 600
  Play("tap 400 300");
  const auto states = ReadTouch();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0].CurrentX * 800 / 4095, 400u);
  EXPECT_EQ(states[0].CurrentY * 600 / 4095, 300u);
}

TEST_F(PointersOnPlatform, WaitForInputIsSignalledWhileReportsWaitAndResetDropsThem) {
  Install();
  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  EFI_SIMPLE_POINTER_PROTOCOL* mouse = pointers_->Mouse()->Protocol();
  EFI_ABSOLUTE_POINTER_PROTOCOL* touch = pointers_->TouchScreen()->Protocol();
  EXPECT_EQ(bs->CheckEvent(mouse->WaitForInput), EFI_NOT_READY);
  EXPECT_EQ(bs->CheckEvent(touch->WaitForInput), EFI_NOT_READY);
  // Reports are fed straight to the devices here, without a script.
  pointers_->MoveBy(5, 0);
  pointers_->Touch(10, 10, true);
  EXPECT_EQ(bs->CheckEvent(mouse->WaitForInput), EFI_SUCCESS);
  EXPECT_EQ(bs->CheckEvent(touch->WaitForInput), EFI_SUCCESS);
  EXPECT_EQ(mouse->Reset(mouse, FALSE), EFI_SUCCESS);
  EXPECT_EQ(touch->Reset(touch, FALSE), EFI_SUCCESS);
  EFI_SIMPLE_POINTER_STATE state;
  EXPECT_EQ(mouse->GetState(mouse, &state), EFI_NOT_READY);
  // A null state is an invalid parameter even when no report is waiting.
  EXPECT_EQ(mouse->GetState(mouse, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CheckEvent(touch->WaitForInput), EFI_NOT_READY);
}

TEST_F(PointersOnPlatform, DevicesCanBeLeftOutAndABadTouchRangeIsRefused) {
  Install({.mouse = false});
  EXPECT_EQ(pointers_->Mouse(), nullptr);
  pointers_->MoveBy(3, 3);  // goes nowhere, harmlessly
  // Minimum and maximum X are both 0, which leaves no range to scale into. This is a second set on
  // the same platform, so the touch screen from Install is the one handle that may be found below.
  EXPECT_THROW(host::InstallPointerDevices(platform_, {.touchRange = {0, 0, 0, 100}}), std::invalid_argument);
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  EXPECT_EQ(platform_.BootServices()->LocateHandleBuffer(ByProtocol, &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID, nullptr,
                                                         &count, &handles),
            EFI_SUCCESS);
  EXPECT_EQ(count, 1u);  // the refused set left nothing behind
  platform_.BootServices()->FreePool(handles);
}

TEST(InputPump, EveryInstanceFoundByProtocolRunsItsFunction) {
  host::Platform platform;
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  int calls = 0;
  // A null handle makes each pump create its own, so the search by protocol finds two.
  EFI_HANDLE first = nullptr, second = nullptr;
  host::InputPump a(bs, &first, [&] { ++calls; });
  host::InputPump b(bs, &second, [&] { calls += 10; });
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, &INPUT_PUMP_PROTOCOL_GUID, nullptr, &count, &handles), EFI_SUCCESS);
  ASSERT_EQ(count, 2u);
  for (UINTN i = 0; i < count; ++i) {
    VOID* interface = nullptr;
    ASSERT_EQ(bs->HandleProtocol(handles[i], &INPUT_PUMP_PROTOCOL_GUID, &interface), EFI_SUCCESS);
    auto* pump = static_cast<INPUT_PUMP_PROTOCOL*>(interface);
    pump->Pump(pump);
  }
  bs->FreePool(handles);
  // Two calls add up to 11 only if each pump ran once; the order does not matter.
  EXPECT_EQ(calls, 11);
}

}  // namespace
