/*
 * Runs date and time questions from queued input: a test queues keys with Type and pointer states
 * with MouseMove or MouseClick, then Activate opens the editor, which draws on both queues until
 * it ends. Pointer states are relative, so pointerX and pointerY carry the last queued target from
 * one move to the next, and InstallMouse must set them first. Questions come from the Main form or
 * are assembled by Build, which records them for TearDown to destroy.
 */
#include "date_time_env.h"

#include "lib/globals.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_navigation.h"
#include "uefi/ifr.h"

namespace datetimetest {
namespace {

// The cast from This works because protocol is the first member of ScriptedMouse. Once the states
// run out, onIdle runs before Esc is queued, so a screenshot taken there still shows the open
// editor.
EFI_STATUS EFIAPI MouseState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State) {
  auto* self = reinterpret_cast<ScriptedMouse*>(This);
  if (self->states.empty()) {
    if (!self->escapeTyped) {
      if (self->onIdle) self->onIdle();
      screentest::Env().consoles->Keys().Push(Esc.scan, Esc.character);
    }
    self->escapeTyped = true;
    return EFI_NOT_READY;
  }
  *State = self->states.front();
  self->states.pop_front();
  return EFI_SUCCESS;
}

}  // namespace

ScriptedMouse::ScriptedMouse() {
  protocol.GetState = MouseState;
  protocol.Mode = &mode;
}

void DateTimeTest::SetUp() {
  StatementTest::SetUp();
  SetClock(2026, 1, 1, 8, 30, 0);
}

void DateTimeTest::TearDown() {
  for (UI_STATEMENT* statement : built) UiDestroyStatement(&statement);
  // The handle stays null unless InstallMouse ran. The protocol is a member of the fixture, so it
  // has to be uninstalled before the fixture goes away.
  if (mouseHandle != nullptr) {
    gBS->UninstallMultipleProtocolInterfaces(mouseHandle, &EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mouse.protocol, nullptr);
  }
  // Keys a test left unread would reach the next one.
  EFI_INPUT_KEY key;
  while (gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_SUCCESS) {
  }
  StatementTest::TearDown();
}

UI_FORM* DateTimeTest::Form() {
  if (form == nullptr) {
    form = MainForm(1);
    UiNavigateTo(form, &statementtest::kMainFormSet);
  }
  return form;
}

UINT8* DateTimeTest::Shared() {
  UINT64 size = 0;
  return UiFindStorageBuffer(1, UiFindFormSet(&statementtest::kMainFormSet)->HiiHandle, &size);
}

UI_DATE_TIME* DateTimeTest::Build(UINT8 opcode, UINT16 varStoreId, UINT16 offset, UINT8 flags,
                                  const std::vector<UINT8>& defaultValue) {
  const EFI_STRING_ID prompt = ClockTime()->Prompt.StringId;
  // Two-byte fields are stored low byte first, so offset 0x0114 becomes 0x14, 0x01. The length
  // byte holds 14, the number of bytes listed here, with the scope bit 0x80 added.
  std::vector<UINT8> bytes = {opcode, 0x80 | 14, static_cast<UINT8>(prompt), static_cast<UINT8>(prompt >> 8), 0, 0,
                              0x21, 0x30, static_cast<UINT8>(varStoreId), static_cast<UINT8>(varStoreId >> 8),
                              static_cast<UINT8>(offset), static_cast<UINT8>(offset >> 8), 0, flags};
  if (!defaultValue.empty()) {
    // The five fixed bytes are opcode, length, a two-byte default id and the type; a four-byte
    // date therefore gives a length of 9.
    bytes.insert(bytes.end(), {EFI_IFR_DEFAULT_OP, static_cast<UINT8>(5 + defaultValue.size()), 0, 0,
                               static_cast<UINT8>(opcode == 0x1A ? EFI_IFR_TYPE_DATE : EFI_IFR_TYPE_TIME)});
    bytes.insert(bytes.end(), defaultValue.begin(), defaultValue.end());
  }
  bytes.insert(bytes.end(), {0x10, 0x02});
  UI_STATEMENT* statement = nullptr;
  EXPECT_EQ(UiCreateStatement(bytes.data(), UiFindFormSet(&statementtest::kMainFormSet)->HiiHandle, &statement),
            EFI_SUCCESS);
  if (statement != nullptr) built.push_back(statement);
  return reinterpret_cast<UI_DATE_TIME*>(statement);
}

void DateTimeTest::Type(const std::vector<Key>& keys) {
  for (const Key& key : keys) screentest::Env().consoles->Keys().Push(key.scan, key.character);
}

EFI_STATUS DateTimeTest::Activate(UI_DATE_TIME* question) {
  mouse.escapeTyped = false;
  const EFI_STATUS status = UiClassOf(&question->Header)->Activate(&question->Header);
  // States the editor did not read are dropped, or they would move the pointer in the next
  // activation.
  mouse.states.clear();
  return status;
}

std::u16string DateTimeTest::Value(const UI_STATEMENT* statement) {
  return Line(statement).substr(UI_TEXT_VALUE_COLUMN, 15);
}

EFI_TIME DateTimeTest::Clock() {
  EFI_TIME now = {};
  EXPECT_EQ(gRT->GetTime(&now, nullptr), EFI_SUCCESS);
  return now;
}

void DateTimeTest::SetClock(UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute, UINT8 second) {
  // Starting from the current reading keeps the fields that are not set here, such as the time
  // zone, as they were.
  EFI_TIME time = Clock();
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  time.Minute = minute;
  time.Second = second;
  ASSERT_EQ(gRT->SetTime(&time), EFI_SUCCESS);
}

void DateTimeTest::InstallMouse() {
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&mouseHandle, &EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mouse.protocol,
                                                   nullptr),
            EFI_SUCCESS);
  UiPointerImagePosition(&pointerX, &pointerY);
}

void DateTimeTest::MouseMove(UINT32 x, UINT32 y) {
  // From (500, 300), a move to (520, 290) queues +20 and -10; the signed casts let the difference
  // go negative.
  mouse.states.push_back({static_cast<INT32>(x) - static_cast<INT32>(pointerX),
                          static_cast<INT32>(y) - static_cast<INT32>(pointerY), 0, FALSE, FALSE});
  pointerX = x;
  pointerY = y;
}

void DateTimeTest::MouseClick(UINT32 x, UINT32 y) {
  MouseMove(x, y);
  mouse.states.push_back({0, 0, 0, TRUE, FALSE});
  mouse.states.push_back({0, 0, 0, FALSE, FALSE});
}

}  // namespace datetimetest
