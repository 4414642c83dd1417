// The window on SDL's dummy video driver: the user's keys and mouse, delivered as
// window events, reach the console key queue and the pointer devices when the setup UI
// runs the input pump.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/pointer/pointer_devices.h"

namespace {

class HeadlessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      setenv("WAYLAND_DISPLAY", "headless", 1);  // a fake DISPLAY would start a D-Bus autolaunch
      setDisplay_ = true;
    }
    consoles_ = host::InstallConsoles(platform_);
    pointers_ = host::InstallPointerDevices(platform_);
    graphics_ = host::InstallGraphics(platform_, {.window = true,
                                                  .windowKeys = &consoles_->Keys(),
                                                  .windowPointer = pointers_.get()});
  }
  void TearDown() override {
    graphics_.reset();
    pointers_.reset();
    consoles_.reset();
    unsetenv("SDL_VIDEODRIVER");
    if (setDisplay_) unsetenv("WAYLAND_DISPLAY");
  }
  // What the setup UI does at the start of each pointer poll.
  void RunPumps() {
    EFI_BOOT_SERVICES* bs = platform_.BootServices();
    UINTN count = 0;
    EFI_HANDLE* handles = nullptr;
    ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, &INPUT_PUMP_PROTOCOL_GUID, nullptr, &count, &handles), EFI_SUCCESS);
    for (UINTN i = 0; i < count; ++i) {
      VOID* pump = nullptr;
      bs->HandleProtocol(handles[i], &INPUT_PUMP_PROTOCOL_GUID, &pump);
      static_cast<INPUT_PUMP_PROTOCOL*>(pump)->Pump(static_cast<INPUT_PUMP_PROTOCOL*>(pump));
    }
    bs->FreePool(handles);
  }

  host::Platform platform_;
  bool setDisplay_ = false;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::PointerDevices> pointers_;
  std::unique_ptr<host::Graphics> graphics_;
};

TEST_F(HeadlessWindow, KeysTextAndMouseBecomeConsoleKeysAndPointerReports) {
  ASSERT_TRUE(graphics_->HasWindow());
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F2;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "a\xc3\xa9");  // "aé"
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 30;
  e.motion.y = 20;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 30;
  e.button.y = 20;
  SDL_PushEvent(&e);
  RunPumps();

  host::KeyQueue& keys = consoles_->Keys();
  ASSERT_EQ(keys.Size(), 3u);
  EXPECT_EQ(keys.Pop()->Key.ScanCode, SCAN_F2);
  EXPECT_EQ(keys.Pop()->Key.UnicodeChar, u'a');
  EXPECT_EQ(keys.Pop()->Key.UnicodeChar, u'\u00e9');

  EFI_SIMPLE_POINTER_PROTOCOL* mouse = pointers_->Mouse()->Protocol();
  EFI_SIMPLE_POINTER_STATE state{};
  // The window's pixel, wherever the reader's pointer was: into the corner, then on to it.
  ASSERT_EQ(mouse->GetState(mouse, &state), EFI_SUCCESS);
  EXPECT_LE(state.RelativeMovementX, -1024);
  EXPECT_LE(state.RelativeMovementY, -768);
  ASSERT_EQ(mouse->GetState(mouse, &state), EFI_SUCCESS);
  EXPECT_EQ(state.RelativeMovementX, 30);
  EXPECT_EQ(state.RelativeMovementY, 20);
  ASSERT_EQ(mouse->GetState(mouse, &state), EFI_SUCCESS);
  EXPECT_TRUE(state.LeftButton);
}

TEST_F(HeadlessWindow, ClosingTheWindowEndsItsInput) {
  ASSERT_TRUE(graphics_->HasWindow());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  RunPumps();
  // Nothing else can bring input: a wait for a key now ends the run instead of hanging.
  EFI_EVENT wait = platform_.SystemTable()->ConIn->WaitForKey;
  UINTN index = 0;
  EXPECT_THROW(platform_.BootServices()->WaitForEvent(1, &wait, &index), host::InputExhausted);
}

}  // namespace
