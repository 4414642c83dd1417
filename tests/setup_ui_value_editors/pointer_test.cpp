// The pointer in the value editors: hovering and picking in the drop-down pop-up (also
// when it opens upwards), a click outside acting as Esc, and the number editor's step arrows.
#include <deque>

#include "lib/globals.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/numeric.h"
#include "setup_ui/widgets/one_of.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "uefi/protocol/simple_pointer.h"
#include "value_editor_env.h"

namespace valuetest {
namespace {

// A mouse that reports the states it was given, one per read; movements are in pixels.
struct ScriptedMouse {
  EFI_SIMPLE_POINTER_PROTOCOL protocol{};
  EFI_SIMPLE_POINTER_MODE mode{8, 8, 0, TRUE, TRUE};
  std::deque<EFI_SIMPLE_POINTER_STATE> states;
  ScriptedMouse() {
    protocol.GetState = GetState;
    protocol.Mode = &mode;
  }
  static EFI_STATUS EFIAPI GetState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State) {
    auto* self = reinterpret_cast<ScriptedMouse*>(This);
    if (self->states.empty()) return EFI_NOT_READY;
    *State = self->states.front();
    self->states.pop_front();
    return EFI_SUCCESS;
  }
};

ScriptedMouse* gMouse = nullptr;
EFI_INPUT_READ_KEY gRealReadKey = nullptr;

// Keys wait until the mouse has reported everything it was given.
EFI_STATUS EFIAPI ReadKeyAfterMouse(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  if (gMouse != nullptr && !gMouse->states.empty()) return EFI_NOT_READY;
  return gRealReadKey(This, Key);
}

class PointerTest : public ValueEditorTest {
 protected:
  void SetUp() override {
    ValueEditorTest::SetUp();
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&mouseHandle, &EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mouse.protocol,
                                                     nullptr),
              EFI_SUCCESS);
    gMouse = &mouse;
    gRealReadKey = gST->ConIn->ReadKeyStroke;
    gST->ConIn->ReadKeyStroke = ReadKeyAfterMouse;
  }
  void TearDown() override {
    gST->ConIn->ReadKeyStroke = gRealReadKey;
    gMouse = nullptr;
    gBS->UninstallMultipleProtocolInterfaces(mouseHandle, &EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mouse.protocol, nullptr);
    ValueEditorTest::TearDown();
  }
  void Start() { UiPointerImagePosition(&pointerX, &pointerY); }
  void MoveTo(UINT32 x, UINT32 y) {
    mouse.states.push_back({static_cast<INT32>(x) - static_cast<INT32>(pointerX),
                            static_cast<INT32>(y) - static_cast<INT32>(pointerY), 0, FALSE, FALSE});
    pointerX = x;
    pointerY = y;
  }
  void ClickAt(UINT32 x, UINT32 y) {
    MoveTo(x, y);
    mouse.states.push_back({0, 0, 0, TRUE, FALSE});
    mouse.states.push_back({0, 0, 0, FALSE, FALSE});
  }
  UI_ONE_OF* Mode() {
    UI_FORM* form = MainForm(1);
    return reinterpret_cast<UI_ONE_OF*>(Find(form, EFI_IFR_ONE_OF_OP));
  }
  // Screen point of the middle of pop-up line Line for a pop-up whose top row is Top.
  static void PopupLine(UI_ONE_OF* oneOf, UINT32 top, UINT32 line, UINT32* x, UINT32* y) {
    const UI_RECT content = mScreen->ContentRect;
    *x = content.Column + UiValueColumn(content.Width) + 20;
    *y = top + 1 + line * UiChoiceRowHeight(oneOf) + UiChoiceRowHeight(oneOf) / 2;
  }
  static UINT32 StatementTop(UI_STATEMENT* statement) {
    UINT32 left = 0, top = 0;
    UiStatementScreenPoint(statement, 0, 0, &left, &top);
    return top;
  }

  ScriptedMouse mouse;
  EFI_HANDLE mouseHandle = nullptr;
  UINT64 pointerX = 0, pointerY = 0;
};

TEST_F(PointerTest, ClickOnALinePicksItsOption) {
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  Start();
  UINT32 x = 0, y = 0;
  PopupLine(mode, StatementTop(&mode->Header) + UI_ONE_OF_BOX_ROW, 1, &x, &y);
  ClickAt(x, y);
  ASSERT_EQ(UiClassOf(&mode->Header)->Activate(&mode->Header), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[1], 1);  // Auto
  EXPECT_EQ(ChangedCallbacks().size(), 1u);
  EXPECT_TRUE(mouse.states.empty());
}

TEST_F(PointerTest, ClickOutsideRestoresTheValueLikeEsc) {
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  Start();
  Type({Down});  // read after the mouse: the click ends the pop-up first
  UINT32 x = 0, y = 0;
  PopupLine(mode, StatementTop(&mode->Header) + UI_ONE_OF_BOX_ROW, 0, &x, &y);
  MoveTo(x, y);  // hovering changes nothing yet
  ClickAt(5, 5);
  ASSERT_EQ(UiClassOf(&mode->Header)->Activate(&mode->Header), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[1], 2);
  EXPECT_TRUE(ChangedCallbacks().empty());
  EXPECT_TRUE(KeysLeft());  // the Down was never needed
}

TEST_F(PointerTest, NearTheBottomThePopupOpensUpwards) {
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  // Put the statement at the last rows of the content area.
  mode->Header.PageRow = static_cast<INT32>(mScreen->ContentRect.Height) - 20;
  const UINT32 row = StatementTop(&mode->Header);
  const UINT32 textHeight = UiChoiceRowHeight(mode) - 5;
  const UINT32 height = UiChoiceRowHeight(mode) * mode->OptionCount + 2;
  Start();
  UINT32 x = 0, y = 0;
  PopupLine(mode, row + textHeight + 12 - height, 0, &x, &y);
  ClickAt(x, y);
  ASSERT_EQ(UiClassOf(&mode->Header)->Activate(&mode->Header), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[1], 0);  // Off, the first line of the pop-up above the box
}

TEST_F(PointerTest, StepArrowsActAsUpAndDown) {
  UI_FORM* form = MainForm(1);
  UI_STATEMENT* level = Find(form, EFI_IFR_NUMERIC_OP);
  ASSERT_NE(level, nullptr);
  auto* numeric = reinterpret_cast<UI_NUMERIC*>(level);
  ASSERT_GT(mScreen->StatementIconA.Width, 0u);
  UINT32 left = 0, top = 0;
  UiStatementScreenPoint(level, 0, 0, &left, &top);
  Start();
  for (UINT32 arrow : {0u, 0u, 0u, 1u}) {
    UINT32 column = 0, row = 0;
    UiNumericArrowPlace(numeric, arrow, &column, &row);
    ClickAt(left + column + 2, top + row + 2);
  }
  ClickAt(5, 5);  // elsewhere: nothing
  Type({Enter});
  ASSERT_EQ(UiClassOf(level)->Activate(level), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[2], 9);  // 7 + 3 - 1
  EXPECT_FALSE(KeysLeft());
}

TEST_F(PointerTest, CancelButtonAtTheLineEndRestoresTheValue) {
  UI_FORM* form = MainForm(1);
  UI_STATEMENT* level = Find(form, EFI_IFR_NUMERIC_OP);
  ASSERT_NE(level, nullptr);
  UINT32 left = 0, top = 0;
  UiStatementScreenPoint(level, 0, 0, &left, &top);
  Start();
  UINT32 column = 0, row = 0;
  UiNumericArrowPlace(reinterpret_cast<UI_NUMERIC*>(level), 0, &column, &row);
  ClickAt(left + column + 2, top + row + 2);  // Up: 8 is stored at once
  ClickAt(left + UiStatementWidth() - 24, top + row + 4);  // the cancel button ends 20 columns before the end
  Type({Enter});  // left unread when the button works
  ASSERT_EQ(UiClassOf(level)->Activate(level), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[2], 7);
  EXPECT_TRUE(KeysLeft());
}

}  // namespace
}  // namespace valuetest
