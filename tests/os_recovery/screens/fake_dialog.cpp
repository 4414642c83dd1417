#include "tests/os_recovery/screens/fake_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

FakeDialog* gCurrent = nullptr;

std::u16string Text(const CHAR16* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

void TakeLines(DialogCall& call, UI_TEXT_LINE** lines) {
  for (UI_TEXT_LINE** line = lines; line != nullptr && *line != nullptr; ++line) {
    // Packed record: copy the fields out before looking at them.
    const UINT8 greyed = (*line)->Greyed;
    const UINT32 colour = (*line)->Colour;
    CHAR16* const text = (*line)->Text;
    EXPECT_EQ(greyed, 0);
    EXPECT_EQ(colour, 0u);
    call.lines.push_back(Text(text));
  }
}

void TakeButtons(DialogCall& call, UI_CHOICE** buttons) {
  for (UI_CHOICE** button = buttons; button != nullptr && *button != nullptr; ++button) {
    call.buttons.push_back(Text((*button)->Text));
    call.values.push_back((*button)->Value);
  }
}

EFI_STATUS Choice(DialogCall call, UINT64* result) {
  FakeDialog& dialog = FakeDialog::Current();
  dialog.calls.push_back(call);
  if (dialog.onChoice) dialog.onChoice(dialog.calls.back());
  const DialogAnswer answer = dialog.Answer(dialog.calls.back());
  if (result != nullptr) *result = answer.selection;
  return answer.status;
}

EFI_STATUS EFIAPI ShowPage(const CHAR16* title, UI_DIALOG_IMAGE* image, UI_TEXT_LINE** lines,
                           UI_PROGRESS_ITEM** progress) {
  DialogCall call{0, Text(title)};
  call.imageGiven = image != nullptr;
  TakeLines(call, lines);
  for (UI_PROGRESS_ITEM** item = progress; item != nullptr && *item != nullptr; ++item) {
    const UINT8 percent = (*item)->Percent;
    CHAR16* const label = (*item)->Label;
    call.percents.push_back(percent);
    call.progressLabels.push_back(Text(label));
  }
  FakeDialog::Current().calls.push_back(call);
  return EFI_SUCCESS;
}

// Records one choice call of slot `Slot` and answers it.
EFI_STATUS RecordChoice(UINT8 Slot, const CHAR16* title, UI_DIALOG_IMAGE* image, UI_TEXT_LINE** lines,
                        UI_CHOICE** buttons, UINT16* buttonKeys, BOOLEAN vertical, BOOLEAN centre,
                        UINT16 defaultButton, UINT64* result, BOOLEAN showCountdown, UINT16 timeout, BOOLEAN showBack) {
  DialogCall call{Slot, Text(title)};
  call.imageGiven = image != nullptr;
  TakeLines(call, lines);
  TakeButtons(call, buttons);
  call.buttonKeys = buttonKeys != nullptr;
  call.vertical = vertical;
  call.centre = centre;
  call.defaultButton = defaultButton;
  call.showCountdown = showCountdown;
  call.timeout = timeout;
  call.showBack = showBack;
  return Choice(call, result);
}

EFI_STATUS EFIAPI AskChoiceWithKeys(const CHAR16* title, UI_DIALOG_IMAGE* image, UI_TEXT_LINE** lines,
                                    UI_CHOICE** buttons, UINT16* buttonKeys, BOOLEAN vertical, BOOLEAN centre,
                                    UINT16 defaultButton, UINT64* result, BOOLEAN showCountdown, UINT8 timeout) {
  return RecordChoice(9, title, image, lines, buttons, buttonKeys, vertical, centre, defaultButton, result,
                      showCountdown, timeout, TRUE);
}

EFI_STATUS EFIAPI MessageBox(const CHAR16* title, UI_DIALOG_IMAGE* image, UI_TEXT_LINE** lines, UI_CHOICE** buttons,
                             UINT16* buttonKeys, BOOLEAN vertical, BOOLEAN centre, UINT16 defaultButton,
                             UINT64* result, BOOLEAN showCountdown, UINT16 timeout, BOOLEAN showBack) {
  return RecordChoice(15, title, image, lines, buttons, buttonKeys, vertical, centre, defaultButton, result,
                      showCountdown, timeout, showBack);
}

// Only the slots the recovery screens use; the others stay empty.
SETUP_UI_DIALOG_PROTOCOL gProtocol = {
    ShowPage,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    AskChoiceWithKeys,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    MessageBox,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

FakeDialog::FakeDialog(host::Platform& platform) : platform_(platform) {
  gCurrent = this;
  EXPECT_EQ(platform.BootServices()->InstallProtocolInterface(&handle_, &SETUP_UI_DIALOG_PROTOCOL_GUID,
                                                              EFI_NATIVE_INTERFACE, &gProtocol),
            EFI_SUCCESS);
}

FakeDialog::~FakeDialog() {
  platform_.BootServices()->UninstallProtocolInterface(handle_, &SETUP_UI_DIALOG_PROTOCOL_GUID, &gProtocol);
  gCurrent = nullptr;
}

FakeDialog& FakeDialog::Current() {
  if (gCurrent == nullptr) std::abort();
  return *gCurrent;
}

DialogAnswer FakeDialog::Answer(const DialogCall& call) {
  if (!answers.empty()) {
    const DialogAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  const UINT64 value = call.defaultButton < call.values.size() ? call.values[call.defaultButton] : 0;
  return {EFI_SUCCESS, value};
}
