// A SETUP_UI_DIALOG_PROTOCOL for the recovery screens' tests: records the page, choice and
// message-box calls with their texts and arguments, and answers them from a script.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "velk/setup_ui_dialog.h"

struct DialogCall {
  int slot;
  std::u16string title;
  std::vector<std::u16string> lines;
  std::vector<std::u16string> buttons;
  std::vector<UINT64> values;
  bool buttonKeys;  // a ButtonKeys array was passed
  bool vertical;
  bool centre;
  UINT16 defaultButton;
  bool showCountdown;
  UINT16 timeout;
  bool showBack;
  std::vector<UINT8> percents;       // slot 0: the progress items
  std::vector<std::u16string> progressLabels;
  bool imageGiven;
};

struct DialogAnswer {
  EFI_STATUS status;
  UINT64 selection;
};

class FakeDialog {
 public:
  // Installs the protocol on `platform`; one instance at a time.
  explicit FakeDialog(host::Platform& platform);
  ~FakeDialog();

  std::vector<DialogCall> calls;
  // Answers in order; once they are used up a choice returns EFI_SUCCESS with the default
  // button's value.
  std::deque<DialogAnswer> answers;
  // Called at each choice before it answers (to look at the console, the clock, ...).
  std::function<void(const DialogCall&)> onChoice;

  const DialogCall& Last() const { return calls.back(); }
  static FakeDialog& Current();

  DialogAnswer Answer(const DialogCall& call);

 private:
  host::Platform& platform_;
  EFI_HANDLE handle_ = nullptr;
};
