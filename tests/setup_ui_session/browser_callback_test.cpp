// Drivers asking the form browser for their settings while a session is armed get the
// session's storage buffers, through the replaced BrowserCallback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/globals.h"
#include "lib/hii.h"
#include "session_platform.h"
#include "setup_ui/core/browser_callback.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/widgets/form_navigation.h"
#include "tests/drivers/form_sets/forms/form_sets.vfi"

namespace sessiontest {
namespace {

constexpr EFI_GUID kMain = MAIN_FORMSET_GUID;
constexpr EFI_GUID kStoreGuid = FORM_SET_TEST_STORE_GUID;

// GoogleTest builds a new fixture for each test, so each one has its own session, constructed
// before SetUp runs.
class BrowserCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
    UI_FORM_SET* main = UiFindFormSet(&kMain);
    ASSERT_NE(main, nullptr);
    // Opening the form puts its form set on screen, which is what a callback without a name refers
    // to.
    ASSERT_EQ(UiNavigateTo(main->Forms[0], &kMain), EFI_SUCCESS);
    shared = UiFindBrowserStorage(&kStoreGuid, u"SharedConfig");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->Buffer, nullptr);
  }
  EFI_STATUS Callback(UINTN* size, CHAR16* data, BOOLEAN retrieve, const EFI_GUID* guid, const CHAR16* name) {
    return session.Browser().BrowserCallback(&session.Browser(), size, data, retrieve, guid, name);
  }

  SessionPlatform session;
  UI_STORAGE* shared = nullptr;
};

// The byte is planted directly in the session's buffer, so reading it back proves that the
// driver's call was answered from there.
TEST_F(BrowserCallbackTest, DriversReadAndWriteTheSessionsBuffer) {
  shared->Buffer[0] = 0x5A;
  std::vector<UINT8> read(shared->Size);
  ASSERT_TRUE(HiiGetBrowserData(&kStoreGuid, u"SharedConfig", read.size(), read.data()));
  EXPECT_EQ(0, std::memcmp(read.data(), shared->Buffer, shared->Size));

  read[1] = 0x77;
  read[2] = 0x01;
  // The whole block is written back. Byte 0 keeps 0x5A because the block still carries the value
  // read before.
  ASSERT_TRUE(HiiSetBrowserData(&kStoreGuid, u"SharedConfig", read.size(), read.data(), nullptr));
  EXPECT_EQ(shared->Buffer[1], 0x77);
  EXPECT_EQ(shared->Buffer[2], 0x01);
  EXPECT_EQ(shared->Buffer[0], 0x5A);
}

// Sizes are in bytes and include the terminator, so a body of 20 characters needs 42.
TEST_F(BrowserCallbackTest, TooSmallBufferGetsTheExactSize) {
  // The size query still needs a real pointer, because null data is rejected as an invalid
  // parameter whatever the size.
  CHAR16 probe = 0;
  UINTN size = 0;
  ASSERT_EQ(Callback(&size, &probe, TRUE, &kStoreGuid, u"SharedConfig"), EFI_BUFFER_TOO_SMALL);
  const UINTN needed = size;
  ASSERT_GT(needed, 2u);
  std::vector<CHAR16> text(needed / sizeof(CHAR16) + 1, u'#');
  // Two bytes less is exactly one character short, the closest size that must fail.
  size = needed - 2;
  EXPECT_EQ(Callback(&size, text.data(), TRUE, &kStoreGuid, u"SharedConfig"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(text[0], u'#') << "nothing is written into a buffer too small";
  // The failed call has already put the needed size into the variable, so the retry works without
  // setting it again.
  EXPECT_EQ(Callback(&size, text.data(), TRUE, &kStoreGuid, u"SharedConfig"), EFI_SUCCESS);
  const std::u16string body(text.data());
  EXPECT_EQ(body.size() * sizeof(CHAR16) + sizeof(CHAR16), needed);
  EXPECT_TRUE(body.starts_with(u"OFFSET=0&WIDTH=")) << "the header and its '&' are left out";
}

TEST_F(BrowserCallbackTest, WithoutNameTheFormSetOnScreenIsServed) {
  CHAR16 probe = 0;
  UINTN size = 0;
  // Too small a buffer is the proof here: the size can only be judged once a store has been found.
  // After the navigation is reset the same call finds none.
  EXPECT_EQ(Callback(&size, &probe, TRUE, nullptr, nullptr), EFI_BUFFER_TOO_SMALL);
  UiResetNavigation();
  // The first call changed the size, so it goes back to 0 to make both calls alike.
  size = 0;
  EXPECT_EQ(Callback(&size, &probe, TRUE, nullptr, nullptr), EFI_NOT_FOUND) << "no form on screen";
}

// Each row spoils a single thing in an otherwise good call. Guid and name must be given together
// or both be left out, and a known name under another guid is still an unknown store.
TEST_F(BrowserCallbackTest, BadArgumentsAndUnknownStores) {
  CHAR16 data[8] = {};
  UINTN size = sizeof(data);
  struct Case {
    const char* name;
    UINTN* size;
    CHAR16* data;
    const EFI_GUID* guid;
    const CHAR16* storeName;
    EFI_STATUS expected;
  };
  const Case cases[] = {
      {"no size", nullptr, data, &kStoreGuid, u"SharedConfig", EFI_INVALID_PARAMETER},
      {"no data", &size, nullptr, &kStoreGuid, u"SharedConfig", EFI_INVALID_PARAMETER},
      {"guid without name", &size, data, &kStoreGuid, nullptr, EFI_INVALID_PARAMETER},
      {"name without guid", &size, data, nullptr, u"SharedConfig", EFI_INVALID_PARAMETER},
      {"unknown name", &size, data, &kStoreGuid, u"NoSuchStore", EFI_NOT_FOUND},
      {"other namespace", &size, data, &kMain, u"SharedConfig", EFI_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Callback(c.size, c.data, TRUE, c.guid, c.storeName), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace sessiontest
