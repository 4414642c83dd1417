// The consoles and scripted input installed on a real platform, as drivers meet them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/console/consoles.h"
#include "platform/host/input/scripted_input.h"
#include "platform/host/platform.h"
#include "velk/text_console_request.h"

namespace {

// Fixture that puts the host consoles on a live platform and feeds them from a script. A test
// calls Start first, since the system table's consoles and the members used here are set up there
// and not in the constructor.
class ConsolesOnPlatform : public ::testing::Test {
 protected:
  // Installs the consoles and plays `script` into them.
  void Start(const char* script, host::ConsoleOptions options = {}) {
    consoles_ = host::InstallConsoles(platform_, options);
    // The consoles must exist first, because the script types into their key queue. Due times
    // count from the platform's current time, so "wait 5s" means five seconds after this call.
    input_ = std::make_unique<host::ScriptedInput>(host::ParseInputScript(script), platform_.Now(), consoles_->Keys());
    // The platform gets a plain pointer; the fixture keeps ownership.
    platform_.AddIdleSource(input_.get());
  }
  void TearDown() override {
    // The platform must let go of the input before the input is destroyed. The pointer is null if
    // the test never called Start.
    if (input_) platform_.RemoveIdleSource(input_.get());
    consoles_.reset();
  }

  // Declared first so that it is destroyed last, after the consoles and the input that use it.
  host::Platform platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::ScriptedInput> input_;
};

TEST_F(ConsolesOnPlatform, SystemTableHoldsTheConsolesOnHandlesWithDevicePaths) {
  Start("");
  EFI_SYSTEM_TABLE* st = platform_.SystemTable();
  ASSERT_NE(st->ConIn, nullptr);
  ASSERT_NE(st->ConOut, nullptr);
  EXPECT_EQ(st->StdErr, st->ConOut);
  EXPECT_EQ(st->ConsoleOutHandle, consoles_->ConsoleOutHandle());

  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  VOID* interface = nullptr;
  EXPECT_EQ(bs->HandleProtocol(st->ConsoleInHandle, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, &interface), EFI_SUCCESS);
  EXPECT_EQ(interface, st->ConIn);
  EXPECT_EQ(bs->HandleProtocol(st->ConsoleInHandle, &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, &interface), EFI_SUCCESS);
  EXPECT_EQ(bs->HandleProtocol(st->ConsoleOutHandle, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, &interface), EFI_SUCCESS);
  for (EFI_HANDLE handle : {st->ConsoleInHandle, st->ConsoleOutHandle}) {
    ASSERT_EQ(bs->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface), EFI_SUCCESS);
    const auto* node = static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(interface);
    EXPECT_EQ(node->Type, 0x01);  // hardware: vendor node, then the end node
    // The vendor node's length leads to the node after it. The low length byte is enough for so
    // short a node. Type 0x7F with subtype 0xFF marks the end of the whole device path.
    const auto* end = reinterpret_cast<const UINT8*>(node) + node->Length[0];
    EXPECT_EQ(end[0], 0x7F);
    EXPECT_EQ(end[1], 0xFF);
  }

  // The table checksum covers the new pointers.
  UINT32 stored = st->Hdr.CRC32, computed = 0;
  // The CRC is defined over the header with its own CRC field set to zero, so the field is cleared
  // for the calculation and then put back.
  st->Hdr.CRC32 = 0;
  bs->CalculateCrc32(st, st->Hdr.HeaderSize, &computed);
  st->Hdr.CRC32 = stored;
  EXPECT_EQ(stored, computed);

  st->ConOut->OutputString(st->ConOut, u"Hello from a driver");
  EXPECT_EQ(consoles_->ScreenLines()[0], "Hello from a driver");
}

TEST_F(ConsolesOnPlatform, TextModeRequestIsInstalledOnlyWhenAsked) {
  Start("");
  VOID* interface = &interface;
  EXPECT_EQ(platform_.BootServices()->LocateProtocol(&TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr, &interface),
            EFI_NOT_FOUND);
  // Released by hand because a plain assignment would run the second install while the first
  // consoles were still in place.
  consoles_.reset();
  consoles_ = host::InstallConsoles(platform_, {.requestTextUi = true});
  EXPECT_EQ(platform_.BootServices()->LocateProtocol(&TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr, &interface),
            EFI_SUCCESS);
  // The request protocol has to disappear together with the consoles that installed it.
  consoles_.reset();
  EXPECT_EQ(platform_.BootServices()->LocateProtocol(&TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr, &interface),
            EFI_NOT_FOUND);
}

TEST_F(ConsolesOnPlatform, WaitForKeyReturnsWhenTheScriptedKeyIsDue) {
  Start("wait 5s F2");
  EFI_SYSTEM_TABLE* st = platform_.SystemTable();
  // Starts at a value the call can't return for a single event, so the check for 0 proves that the
  // index was written.
  UINTN index = 99;
  ASSERT_EQ(st->BootServices->WaitForEvent(1, &st->ConIn->WaitForKey, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 0u);
  // Platform time counts in units of 100 ns, so five seconds are 50,000,000 units.
  EXPECT_GE(platform_.Now(), 5ull * 10'000'000) << "the clock jumped to the key";
  EFI_INPUT_KEY key{};
  ASSERT_EQ(st->ConIn->ReadKeyStroke(st->ConIn, &key), EFI_SUCCESS);
  EXPECT_EQ(key.ScanCode, SCAN_F2);
  // Nothing more can come: waiting again ends the run.
  EXPECT_THROW(st->BootServices->WaitForEvent(1, &st->ConIn->WaitForKey, &index), host::InputExhausted);
}

TEST_F(ConsolesOnPlatform, PollingReadKeyStrokeLetsTheClockReachTheKeyAndEndsWhenInputRunsOut) {
  Start("wait 3s \"x\"");
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* in = platform_.SystemTable()->ConIn;
  EFI_INPUT_KEY key{};
  // The limit turns a clock that stands still into a test failure instead of an endless loop.
  int polls = 0;
  while (in->ReadKeyStroke(in, &key) == EFI_NOT_READY) ASSERT_LT(++polls, 10'000) << "the clock never moved";
  EXPECT_EQ(key.UnicodeChar, u'x');
  // Polling after the last scripted key must end in InputExhausted. The bound keeps the test
  // finite if the exception never comes.
  EXPECT_THROW(
      {
        for (int i = 0; i < 10'000; ++i) in->ReadKeyStroke(in, &key);
      },
      host::InputExhausted);
}

}  // namespace
