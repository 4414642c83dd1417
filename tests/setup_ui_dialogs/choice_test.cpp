// The choice dialog (slot 15) and its wrappers: keys, wrapping, function keys, countdown and
// timeout, the pointer, text mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "dialog_test_env.h"
#include "lib/globals.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/dialogs/countdown_text.h"
#include "setup_ui/dialogs/dialogs.h"
#include "velk/audio_alert.h"
#include "velk/platform_variables.h"

namespace dialogtest {
namespace {

// These are the UEFI scan codes of F3 and F4, as they appear in a key table given to the dialog.
constexpr UINT16 kScanF3 = 0x0D;
constexpr UINT16 kScanF4 = 0x0E;

class ChoiceTest : public DialogTest {
 protected:
  // Asks through the protocol table, as a driver would, and leaves the answer in result_. The
  // buttons made by items_.Choices answer 100 plus their index. A timeout of 0 sets no time limit.
  EFI_STATUS Ask(UI_CHOICE** buttons, BOOLEAN vertical, UINT16 defaultButton, UINT16 timeout, UINT16* keys = nullptr,
                 BOOLEAN showCountdown = FALSE) {
    return mDialogProtocol.MessageBox(u"Question", nullptr, items_.Lines({u"Choose one of these."}), buttons, keys,
                                      vertical, FALSE, defaultButton, &result_, showCountdown, timeout, TRUE);
  }
  UINT64 result_ = 0;
};

struct KeyCase {
  const char* script;
  BOOLEAN vertical;
  EFI_STATUS status;
  UINT64 result;
};

// From the first of three buttons, UP in a column wraps to index 2 and gives 102, and three DOWNs
// pass 101 and 102 to return to 100. A row stops at its ends instead, so three RIGHTs also give
// 102.
TEST_F(ChoiceTest, KeysMoveTheHighlightAndChoose) {
  const KeyCase cases[] = {
      {"Enter", FALSE, EFI_SUCCESS, 100},
      {"Right Enter", FALSE, EFI_SUCCESS, 101},
      {"Right Right Right Enter", FALSE, EFI_SUCCESS, 102},  // RIGHT on the last changes nothing
      {"Left Enter", FALSE, EFI_SUCCESS, 100},               // LEFT on the first changes nothing
      {"Down Up Enter", FALSE, EFI_SUCCESS, 100},            // a row ignores UP and DOWN
      {"Up Enter", TRUE, EFI_SUCCESS, 102},                  // a column wraps both ways
      {"Down Down Down Enter", TRUE, EFI_SUCCESS, 100},
      {"Left Right Down Enter", TRUE, EFI_SUCCESS, 101},     // a column ignores LEFT and RIGHT
      {"Right Esc", FALSE, EFI_ABORTED, UI_CHOICE_NONE},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.script);
    Script(c.script);
    EXPECT_EQ(Ask(items_.Choices({u"Yes", u"No", u"Cancel"}), c.vertical, 0, 0), c.status);
    EXPECT_EQ(result_, c.result);
  }
}

TEST_F(ChoiceTest, FunctionKeysChooseTheirButtonAndOthersAreIgnored) {
  // Entries match the buttons by position: F4 is entry 1 and chooses the second button, 101.
  UINT16 keys[] = {kScanF3, kScanF4};
  Script("F4");
  EXPECT_EQ(Ask(items_.Choices({u"Save", u"Discard"}), FALSE, 0, 0, keys), EFI_SUCCESS);
  EXPECT_EQ(result_, 101u);
  // F5 is not in the table, so it must neither choose nor close; Enter then takes the first
  // button, still highlighted.
  Script("F5 Enter");
  EXPECT_EQ(Ask(items_.Choices({u"Save", u"Discard"}), FALSE, 0, 0, keys), EFI_SUCCESS);
  EXPECT_EQ(result_, 100u);
  // Without a key table the F-keys do nothing.
  Script("F3 Right Enter");
  // Had F3 acted, the answer would be 100; 101 shows that the dialog went on to RIGHT and Enter.
  EXPECT_EQ(Ask(items_.Choices({u"Save", u"Discard"}), FALSE, 0, 0, nullptr), EFI_SUCCESS);
  EXPECT_EQ(result_, 101u);
}

TEST_F(ChoiceTest, KeyPressedBeforeTheDialogNeverAnswersIt) {
  // This Enter is already waiting when the dialog opens. If it were kept it would answer 100 at
  // once, so 101 proves that it was discarded.
  Env().consoles->Keys().Push(0, u'\r');
  // The pause puts the real answer well after the opening, so that it is not discarded with the
  // early key.
  Script("wait 1s Down Enter");
  EXPECT_EQ(Ask(items_.Choices({u"A", u"B"}), TRUE, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(result_, 101u);
}

TEST_F(ChoiceTest, TimeoutAnswersWithTheStartingButton) {
  Script("");
  // The timeout reports its own status but still delivers a usable answer, here index 1 and so
  // 101.
  EXPECT_EQ(Ask(items_.Choices({u"A", u"B", u"C"}), FALSE, 1, 3, nullptr, TRUE), EFI_TIMEOUT);
  EXPECT_EQ(result_, 101u);
  EXPECT_NEAR(SecondsSinceScript(), 3.0, 0.2);
  // A default beyond the buttons starts on the first.
  Script("");
  // Index 5 does not exist among three buttons, so the dialog starts on index 0 and the timeout
  // answers 100.
  EXPECT_EQ(Ask(items_.Choices({u"A", u"B", u"C"}), FALSE, 5, 2), EFI_TIMEOUT);
  EXPECT_EQ(result_, 100u);
}

TEST_F(ChoiceTest, AskChoiceTurnsTheTimeoutIntoAbort) {
  Script("");
  // The same start on index 1 would give EFI_TIMEOUT and 101 from MessageBox. This wrapper reports
  // an abort and no choice, so its callers cannot tell a timeout from Esc.
  EXPECT_EQ(mDialogProtocol.AskChoice(u"Title", nullptr, nullptr, items_.Choices({u"A", u"B"}), FALSE, 1, &result_,
                                      TRUE, 3),
            EFI_ABORTED);
  EXPECT_EQ(result_, UI_CHOICE_NONE);
}

TEST_F(ChoiceTest, EightBitSlotsTakeOnlyTheLowByteOfTheTimeout) {
  // The table's 8-bit slots are called as a caller with a wider value would call them.
  using WideCentred = EFI_STATUS(EFIAPI*)(const CHAR16*, UI_DIALOG_IMAGE*, UI_TEXT_LINE**, UI_CHOICE**, BOOLEAN,
                                          BOOLEAN, UINT16, UINT64*, BOOLEAN, UINTN);
  // With the slot's own type the compiler would cut 300 to eight bits before the call. The wider
  // type passes it whole, so the cut is left to the called function.
  auto centred = reinterpret_cast<WideCentred>(reinterpret_cast<void*>(mDialogProtocol.AskChoiceCentred));
  Script("");
  EXPECT_EQ(centred(nullptr, nullptr, nullptr, items_.Choices({u"A"}), FALSE, FALSE, 0, &result_, FALSE, 300),
            EFI_TIMEOUT);
  // 300 is 0x12C and its low byte 0x2C is 44, the seconds to wait. MessageBox below takes 16 bits
  // and waits the full 300.
  EXPECT_NEAR(SecondsSinceScript(), 44.0, 0.2);
  Script("");
  EXPECT_EQ(Ask(items_.Choices({u"A"}), FALSE, 0, 300), EFI_TIMEOUT);
  EXPECT_NEAR(SecondsSinceScript(), 300.0, 0.2);
}

TEST_F(ChoiceTest, ArrowKeysOfAColumnStopTheCountdown) {
  Script("Down wait 10s Enter");
  // Enter comes 10 seconds in, long after the limit of 3, so success is possible only if DOWN
  // stopped the countdown.
  EXPECT_EQ(Ask(items_.Choices({u"A", u"B"}), TRUE, 0, 3, nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ(result_, 101u);
  EXPECT_GT(SecondsSinceScript(), 9.0);
  // LEFT and RIGHT of a row do not.
  Script("Right wait 10s Enter");
  EXPECT_EQ(Ask(items_.Choices({u"A", u"B"}), FALSE, 0, 3, nullptr, TRUE), EFI_TIMEOUT);
  // RIGHT had moved the highlight to the second button, yet the timeout answers with the starting
  // one, not the highlighted one.
  EXPECT_EQ(result_, 100u);
}

TEST_F(ChoiceTest, PointerHighlightsAndChoosesButtonsAndTheEscButton) {
  Script("");
  ASSERT_EQ(Ask(items_.Choices({u"A"}), FALSE, 0, 1), EFI_TIMEOUT);  // builds the screen
  // The face height is known only once the screen has been built, which is why a dialog runs
  // first.
  const UINT32 height = mScreen->ButtonFaces[0].Height;
  ASSERT_GT(height, 0u);
  // No lines: the column starts at row 184, column 133, buttons 5 pixels apart.
  const std::string second = std::to_string(184 + height + 5 + height / 2);
  // The pointer goes to the corner first, where the platform's and the UI's places agree.
  const std::string home = "rmove -3000 -3000 ";
  // The row aimed at is the middle of the second button: with faces 40 high, 184 + 40 + 5 + 20 =
  // 249.
  Script(home + "move 140 " + second + " click");
  EXPECT_EQ(mDialogProtocol.MessageBox(nullptr, nullptr, nullptr, items_.Choices({u"A", u"B", u"C"}), nullptr, TRUE,
                                       FALSE, 0, &result_, FALSE, 0, TRUE),
            EFI_SUCCESS);
  EXPECT_EQ(result_, 101u);
  // There is no click here. Enter alone would choose 100, so 101 shows that resting the pointer on
  // a button moves the highlight.
  Script(home + "move 140 " + second + " wait 1s Enter");
  EXPECT_EQ(mDialogProtocol.MessageBox(nullptr, nullptr, nullptr, items_.Choices({u"A", u"B", u"C"}), nullptr, TRUE,
                                       FALSE, 0, &result_, FALSE, 0, TRUE),
            EFI_SUCCESS);
  EXPECT_EQ(result_, 101u);
  // A click on the Esc button must end the dialog just as the Esc key does, with an abort and no
  // choice.
  Script(home + "click 60 210");
  EXPECT_EQ(Ask(items_.Choices({u"A", u"B"}), TRUE, 0, 0), EFI_ABORTED);
  EXPECT_EQ(result_, UI_CHOICE_NONE);
}

// The Esc button is drawn inside its click area, columns 40 to 80 and rows 200 to 220, and a
// click on any edge of what is drawn answers it.
TEST_F(ChoiceTest, TheEscButtonIsDrawnInsideItsClickArea) {
  Script("rmove 3000 3000");  // the pointer image stays far from the button
  ASSERT_EQ(Ask(items_.Choices({u"A"}), FALSE, 0, 1), EFI_TIMEOUT);
  SaveScreenshot("choice_esc_button");
  const UI_BITMAP& background = mScreen->PageBackground;
  const Frame screen = Screen();
  UINT32 left = ~0u, right = 0, top = ~0u, bottom = 0;
  for (UINT32 y = 150; y < 300; ++y)
    for (UINT32 x = 0; x < 130; ++x) {
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = background.Pixels[size_t{y} * background.Width + x];
      p.Reserved = 0;
      UINT32 plain;
      std::memcpy(&plain, &p, sizeof(plain));
      if (screen.At(x, y) == plain) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_LE(left, right) << "no Esc button drawn";
  EXPECT_GE(left, 40u);
  EXPECT_LE(right, 80u);
  EXPECT_GE(top, 200u);
  EXPECT_LE(bottom, 220u);

  struct Click {
    UINT32 x, y;
    EFI_STATUS status;
  };
  const Click clicks[] = {{left, top, EFI_ABORTED},   {right, top, EFI_ABORTED}, {left, bottom, EFI_ABORTED},
                          {right, bottom, EFI_ABORTED}, {39, 210, EFI_TIMEOUT},  {81, 210, EFI_TIMEOUT},
                          {60, 199, EFI_TIMEOUT},       {60, 221, EFI_TIMEOUT}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(std::to_string(click.x) + "," + std::to_string(click.y));
    Script("rmove -3000 -3000 click " + std::to_string(click.x) + " " + std::to_string(click.y));
    EXPECT_EQ(Ask(items_.Choices({u"A"}), FALSE, 0, 1), click.status);
  }
}

TEST_F(ChoiceTest, WaitsAtApplicationLevelAndRestoresTheCallersLevel) {
  // Notifications at this level are held back while the caller runs at it, so the timeout can
  // arrive only if the dialog lowers the level while it waits.
  const EFI_TPL old = gBS->RaiseTPL(TPL_CALLBACK);
  Script("wait 2s Right Enter");  // the countdown (a notification) must run meanwhile
  const EFI_STATUS status = Ask(items_.Choices({u"A", u"B"}), FALSE, 0, 1);
  // Checked before RestoreTPL, which would hide a level the dialog failed to put back.
  EXPECT_EQ(Env().platform->CurrentTpl(), TPL_CALLBACK);
  gBS->RestoreTPL(old);
  EXPECT_EQ(status, EFI_TIMEOUT);
  // The limit of 1 second passes before RIGHT is typed at 2, so the first button answers.
  EXPECT_EQ(result_, 100u);
}

// The protocol's functions get no context argument here, so the count has to be a global.
int gAlerts = 0;
EFI_STATUS EFIAPI CountAlert() {
  ++gAlerts;
  return EFI_SUCCESS;
}

TEST_F(ChoiceTest, AlertToneSoundsWhenTheSettingEnablesIt) {
  // Located once and kept by the driver: it stays installed for the rest of the program.
  static AUDIO_ALERT_PROTOCOL alert = {CountAlert, CountAlert, CountAlert};
  EFI_HANDLE handle = nullptr;
  UINT8 setting[2] = {1, 1};
  // The attributes 7 combine non-volatile (1), boot service access (2) and runtime access (4).
  ASSERT_EQ(gRT->SetVariable(const_cast<CHAR16*>(u"VELK_AudioAlert"), const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID),
                             7, sizeof(setting), setting),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &AUDIO_ALERT_PROTOCOL_GUID, &alert, nullptr), EFI_SUCCESS);
  gAlerts = 0;
  Script("Enter");
  Ask(items_.Choices({u"A"}), FALSE, 0, 0);
  Script("Enter");
  UINT16 length = 0;
  CHAR16* string = nullptr;
  mDialogProtocol.InputString(nullptr, nullptr, nullptr, FALSE, 0, &length, &string);
  // One alert comes from the choice dialog and one from the string input.
  EXPECT_EQ(gAlerts, 2);
  // Pages make no sound.
  mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(gAlerts, 2);
}

TEST_F(ChoiceTest, CountdownText) {
  // Hours and minutes are left out while zero, and only the units after the first are padded to
  // two digits. The largest 16-bit timeout, 65535, is 18 x 3600 + 735, and 735 is 12 x 60 + 15,
  // hence 18:12:15.
  const std::pair<UINT32, std::u16string> cases[] = {
      {3600, u"1:00:00"}, {3599, u"59:59"}, {59, u"59"}, {61, u"1:01"}, {0, u"0"}, {65535, u"18:12:15"}};
  for (const auto& [seconds, text] : cases) {
    CHAR16 buffer[UI_COUNTDOWN_TEXT_SIZE];
    UiFormatCountdown(seconds, buffer);
    EXPECT_EQ(std::u16string(buffer), text) << seconds;
  }
}

TEST_F(ChoiceTest, TextModeListsButtonsWithAMarkerAndDoesNotWrap) {
  UseTextMode();
  // The third DOWN is one too many: a graphics column would wrap to 100, while text mode stays on
  // the last button, 102.
  Script("Down Down Down Enter");
  EXPECT_EQ(Ask(items_.Choices({u"Yes", u"No", u"Cancel"}), TRUE, 0, 0), EFI_SUCCESS);
  EXPECT_EQ(result_, 102u);
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[0].rfind("Question", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Choose one of these.", 0), 0u);
  EXPECT_EQ(lines[3].rfind(" Yes", 0), 0u);
  EXPECT_EQ(lines[5].rfind(">Cancel", 0), 0u);
}

TEST_F(ChoiceTest, TextModeLeavesTheTitleRowBlankWithoutATitle) {
  UseTextMode();
  Script("Enter");
  UI_CHOICE** ok = items_.Choices({u"OK"});
  ASSERT_EQ(mDialogProtocol.AskChoice(nullptr, nullptr, items_.Lines({u"Maximum Value =  60"}), ok, FALSE, 0, &result_,
                                      FALSE, 0),
            EFI_SUCCESS);
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], "Maximum Value =  60");
  EXPECT_EQ(lines[3], ">OK");
}

TEST_F(ChoiceTest, TextModeArrowsStopTheCountdown) {
  UseTextMode();
  // One button per row whatever the strip's direction: the button moved to is the answer.
  for (BOOLEAN vertical : {FALSE, TRUE}) {
    SCOPED_TRACE(vertical ? "column" : "row");
    Script("Down wait 10s Enter");
    EXPECT_EQ(Ask(items_.Choices({u"A", u"B"}), vertical, 0, 3, nullptr, TRUE), EFI_SUCCESS);
    EXPECT_EQ(result_, 101u);
    EXPECT_GT(SecondsSinceScript(), 9.0);
  }
}

TEST_F(ChoiceTest, MissingButtonsAreRefusedAndNothingLeaks) {
  // No script is set for these two calls: they must be refused before the dialog waits for input.
  EXPECT_EQ(Ask(nullptr, FALSE, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Ask(items_.Choices({}), FALSE, 0, 0), EFI_INVALID_PARAMETER);
  Script("Enter");
  // A first dialog runs before the count is taken, so that memory the driver allocates once and
  // keeps is not mistaken for a leak.
  ASSERT_EQ(Ask(items_.Choices({u"A"}), FALSE, 0, 2, nullptr, TRUE), EFI_SUCCESS);
  const size_t before = OutstandingPool();
  Script("Right Enter");
  ASSERT_EQ(Ask(items_.Choices({u"A", u"B"}), FALSE, 0, 2, nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ(OutstandingPool(), before);
}

TEST_F(ChoiceTest, ImagesStandByTheirPlacement) {
  // A 40 x 40 red picture given ready-made, and the same as a 24-bit BMP.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> red(40 * 40, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{0, 0, 0xFF, 0xFF});
  UI_BITMAP bitmap = {red.data(), 40, 40};
  // The 54 bytes are the file header (14) and the info header (40). A row takes 40 x 3 = 120
  // bytes, already a multiple of 4, so it needs no padding.
  std::vector<UINT8> bmp(54 + 40 * 40 * 3, 0);
  // BMP fields are little-endian, so the lowest byte goes first: 54 is stored as 0x36, 0, 0, 0.
  auto put32 = [&](size_t at, UINT32 v) { for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<UINT8>(v >> (8 * i)); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<UINT32>(bmp.size()));
  // Offset 10 holds the start of the pixels, 14 the size of the info header, and 18 and 22 the
  // width and height.
  put32(10, 54);
  put32(14, 40);
  put32(18, 40);
  put32(22, 40);
  bmp[26] = 1;
  bmp[28] = 24;
  // Pixels are stored blue, green, red, so the third byte of each makes the picture red.
  for (size_t i = 54; i < bmp.size(); i += 3) bmp[i + 2] = 0xFF;
  struct Case {
    UI_DIALOG_IMAGE image;
    UINT32 x, y;  // a pixel inside the picture
    bool shown;
  };
  // The picture is centred in 656 rows starting at row 64: its top is 64 + 308 = 372, and 20 more
  // reaches its middle, row 392.
  const UINT32 centred = 64 + (656 - 40) / 2 + 20;
  const Case cases[] = {
      {{UI_DIALOG_IMAGE_BITMAP, UI_DIALOG_IMAGE_LEFT, &bitmap, 0}, 133 + 20, centred, true},
      {{UI_DIALOG_IMAGE_BITMAP, UI_DIALOG_IMAGE_RIGHT, &bitmap, 0}, 384 + 20, centred, true},
      {{UI_DIALOG_IMAGE_BMP, UI_DIALOG_IMAGE_LEFT, bmp.data(), bmp.size()}, 133 + 20, centred, true},
      {{UI_DIALOG_IMAGE_BMP, UI_DIALOG_IMAGE_LEFT, bmp.data(), 60}, 133 + 20, centred, false},  // truncated file
      {{7, UI_DIALOG_IMAGE_LEFT, &bitmap, 0}, 133 + 20, centred, false},                      // unknown format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.Format * 10 + c.image.Placement);
    // The dialog takes a pointer to a writable image, while the table is const, so each case
    // passes a copy.
    UI_DIALOG_IMAGE image = c.image;
    Script("Enter");
    // A picture that cannot be decoded must not fail the dialog. With only 60 bytes, 6 are left
    // for pixels, and the box still opens and answers.
    ASSERT_EQ(mDialogProtocol.MessageBox(u"Picture", &image, items_.Lines({u"Text"}), items_.Choices({u"OK"}), nullptr,
                                         FALSE, FALSE, 0, &result_, FALSE, 0, FALSE),
              EFI_SUCCESS);
    // Comparing with shown checks both directions: red where the picture belongs, and no red where
    // it was rejected.
    EXPECT_EQ(ScreenPixel(c.x, c.y) == 0xFF0000, c.shown);
  }
}

TEST_F(ChoiceTest, Screenshot) {
  // Esc arrives after 2 of the 90 seconds, so the picture has the countdown running and the call
  // ends in an abort.
  Script("wait 2s Esc");
  EXPECT_EQ(mDialogProtocol.MessageBox(u"Recovery", nullptr,
                                       items_.Lines({u"The operating system could not be started.\nRestore it now?",
                                                     u"Choose an action:"}),
                                       items_.Choices({u"Restore now", u"Restart", u"Power off"}), nullptr, TRUE, TRUE,
                                       0, &result_, TRUE, 90, TRUE),
            EFI_ABORTED);
  SaveScreenshot("choice_vertical_centred");
  // The title is drawn in blue at (70, 120) onwards.
  bool blue = false;
  // One pixel of the exact colour is enough, so the search does not depend on the shapes of the
  // letters.
  for (UINT32 x = 120; x < 300 && !blue; ++x)
    for (UINT32 y = 70; y < 100 && !blue; ++y) blue = ScreenPixel(x, y) == 0x0096D6;
  EXPECT_TRUE(blue);
}

}  // namespace
}  // namespace dialogtest
