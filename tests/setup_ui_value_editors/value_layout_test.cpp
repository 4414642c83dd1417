// Where the value goes: a prompt wider than 300 pixels puts the value (or the drop-down
// box) under it and makes the statement 25 rows taller; the editors' hint line of the setup
// string provider appears under the edited statement.
#include "lib/globals.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/one_of.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "value_editor_env.h"
#include "velk/setup_string_provider.h"

namespace valuetest {
namespace {

constexpr char16_t kLongPrompt[] = u"A prompt that is much wider than three hundred pixels on the screen";

class ValueLayoutTest : public ValueEditorTest {
 protected:
  enum Kind { kNumeric, kString, kOneOf };
  UI_STATEMENT* Make(Kind kind, UI_FORM* form) {
    switch (kind) {
      case kNumeric: return Numeric(form, 2, 1, 0, 0, 0, 1000, 1);
      case kString: return String(form, 8, 0);
      default: return OneOf(form, 1);
    }
  }
  // The same question with the default short prompt and with the long one.
  void ExpectTwoLines(Kind kind, UINT32 hitExtra, const char* name) {
    UI_FORM* form = MainForm(1);
    UI_STATEMENT* shortOne = Make(kind, form);
    UsePrompt(kLongPrompt);
    UI_STATEMENT* longOne = Make(kind, form);
    promptId = 2;
    ASSERT_NE(shortOne, nullptr) << name;
    ASSERT_NE(longOne, nullptr) << name;
    ASSERT_EQ(UiClassOf(shortOne)->RenderNormal(shortOne), EFI_SUCCESS) << name;
    ASSERT_EQ(UiClassOf(longOne)->RenderNormal(longOne), EFI_SUCCESS) << name;
    EXPECT_EQ(longOne->NormalImage.Height, shortOne->NormalImage.Height + 25) << name;
    EXPECT_EQ(longOne->HitMap.Height, longOne->NormalImage.Height + hitExtra) << name;
  }
};

TEST_F(ValueLayoutTest, WidePromptsPutTheValueUnderThePrompt) {
  ExpectTwoLines(kNumeric, 25, "numeric");
  ExpectTwoLines(kString, 0, "string");
  ExpectTwoLines(kOneOf, 0, "one-of");
}

TEST_F(ValueLayoutTest, TwoLineNumericShowsItsValueOnTheSecondLine) {
  UI_FORM* form = MainForm(1);
  UsePrompt(kLongPrompt);
  UI_STATEMENT* numeric = Numeric(form, 2, 1, 0, 0, 0, 1000, 1);
  ASSERT_NE(numeric, nullptr);
  ASSERT_EQ(UiClassOf(numeric)->RenderNormal(numeric), EFI_SUCCESS);
  const UI_BITMAP& image = numeric->NormalImage;
  bool inked = false;
  for (UINT32 row = 26; row < image.Height; ++row)
    for (UINT32 column = 0; column < 100; ++column)
      inked = inked || (UiPixelValue(image.Pixels[size_t{row} * image.Width + column]) >> 24) != 0;
  EXPECT_TRUE(inked);
}

// The display pixel under the edited statement the first time the editor waits for a key.
EFI_INPUT_READ_KEY gRealReadKey = nullptr;
UI_STATEMENT* gWatched = nullptr;
UINT32 gUnder = 0;
EFI_STATUS EFIAPI ReadKeyWatchingHint(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  if (gWatched != nullptr) {
    UINT32 column = 0, row = 0;
    UiStatementScreenPoint(gWatched, 0, 0, &column, &row);
    const host::GraphicsOutput& output = screentest::Env().graphics->Output();
    const size_t at = size_t{row + gWatched->SelectedImage.Height + 2} * output.Current().width + column + 2;
    gUnder = UiPixelValue(output.Pixels()[at]) & 0xFFFFFF;
    gWatched = nullptr;
  }
  return gRealReadKey(This, Key);
}

TEST_F(ValueLayoutTest, HintLineOfTheProviderIsShownUnderTheEditedStatement) {
  UI_FORM* details = MainForm(2);
  UI_FORM_SET* formSet = UiFindFormSet(&statementtest::kMainFormSet);
  SETUP_STRING_PROVIDER_PROTOCOL provider{};
  provider.Strings = formSet->HiiHandle;
  provider.NumericHint = 2;
  provider.StringHint = 3;
  EFI_HANDLE handle = nullptr;
  gRealReadKey = gST->ConIn->ReadKeyStroke;
  gST->ConIn->ReadKeyStroke = ReadKeyWatchingHint;
  for (bool withProvider : {false, true}) {
    if (withProvider) {
      ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                              &provider),
                EFI_SUCCESS);
    }
    for (UINT8 opcode : {EFI_IFR_NUMERIC_OP, EFI_IFR_STRING_OP}) {
      gWatched = Find(details, opcode);
      ASSERT_NE(gWatched, nullptr);
      UI_STATEMENT* statement = gWatched;
      Type({Esc});
      ASSERT_EQ(UiClassOf(statement)->Activate(statement), EFI_SUCCESS);
      // The hint strip has the selected background; without it the dimmed screen shows.
      EXPECT_EQ(gUnder == 0x0096D6, withProvider) << int{opcode} << " " << withProvider;
    }
  }
  gST->ConIn->ReadKeyStroke = gRealReadKey;
  gBS->UninstallProtocolInterface(handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, &provider);
}

}  // namespace
}  // namespace valuetest
