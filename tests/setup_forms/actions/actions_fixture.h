// A host platform for the setup forms' actions: HII with the action strings, a form browser
// that keeps store copies, a scripted setup-UI dialog and exit protocol, the setup services,
// the extended CMOS bank, the audio alert and the management-mode handlers.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/setup_services/setup_services.h"
#include "uefi/protocol/hii_config_access.h"
#include "velk/setup_actions.h"

// What one dialog showed.
struct ShownDialog {
  std::u16string title;
  std::vector<std::u16string> lines;
  std::vector<UINT8> kinds;  // Greyed byte of each line
  std::vector<std::u16string> buttons;
  BOOLEAN password = FALSE;
  UINT16 maxLength = 0;
};

// One scripted answer of the string input: the status and the typed text (nullopt: the
// dialog hands back no string).
struct TypedAnswer {
  std::optional<std::u16string> text;
  EFI_STATUS status = EFI_SUCCESS;
};

struct ActionsPlatformOptions {
  bool dialogs = true;
  bool browser = true;
  std::optional<bool> exitAnswer = true;  // both exit questions; nullopt: no exit protocol
  host::SetupServicesOptions services;
};

class ActionsTest : public ::testing::Test {
 protected:
  ActionsTest() { Boot(); }
  ~ActionsTest() override;

  // A fresh platform (replacing the one the constructor made).
  void Boot(const ActionsPlatformOptions& options = {});

  // The browser's copy of a store.
  void SetBrowserStore(const EFI_GUID& guid, const std::u16string& name, std::vector<UINT8> bytes);
  std::vector<UINT8>& BrowserStore(const EFI_GUID& guid, const std::u16string& name);
  bool HasBrowserStore(const EFI_GUID& guid, const std::u16string& name) const;

  // Variables.
  void SetVariable(const std::u16string& name, const EFI_GUID& guid, std::vector<UINT8> bytes, UINT32 attributes = 7);
  std::optional<std::vector<UINT8>> Variable(const std::u16string& name, const EFI_GUID& guid,
                                             UINT32* attributes = nullptr);
  unsigned SetVariableCalls() const;

  // Runs Callback for a question (Action CHANGED); a reset it causes is caught.
  EFI_STATUS Press(EFI_QUESTION_ID question);
  bool ResetHappened() const { return reset_.has_value(); }

  // Scripted string input and what the dialogs showed.
  void Type(std::u16string text) { answers_.push_back({std::move(text)}); }
  void TypeNothing() { answers_.push_back({}); }
  void CancelInput() { answers_.push_back({std::nullopt, EFI_ABORTED}); }
  size_t UnusedAnswers() const { return answers_.size(); }
  // Strings the input dialog handed out that were freed while they still held their text.
  unsigned FreedUnwiped() const { return freedUnwiped_; }
  const std::vector<ShownDialog>& Inputs() const { return inputs_; }
  const std::vector<ShownDialog>& Messages() const { return messages_; }

  // The en-US text of a string of the strings-only list.
  static std::u16string Text(EFI_STRING_ID id);

  // The installed protocol table, for tests that make one slot fail; Patch restores it when
  // the test ends.
  template <typename Protocol, typename Slot> void Patch(const EFI_GUID& guid, Slot Protocol::*slot, Slot failing) {
    VOID* interface = nullptr;
    ASSERT_EQ(platform_->BootServices()->LocateProtocol(&guid, nullptr, &interface), EFI_SUCCESS);
    auto* table = static_cast<Protocol*>(interface);
    Slot original = table->*slot;
    table->*slot = failing;
    restores_.push_back([table, slot, original] { table->*slot = original; });
  }

  std::u16string Utf16(const std::vector<UINT8>& bytes, size_t firstChar, size_t chars) const;

  // A configuration string for the whole store (header, OFFSET=0, WIDTH, VALUE).
  std::u16string ConfigFor(const EFI_GUID& guid, const std::u16string& name, const std::vector<UINT8>& bytes);
  std::u16string RequestFor(const EFI_GUID& guid, const std::u16string& name, size_t width);

  EFI_HII_CONFIG_ACCESS_PROTOCOL access_{};
  std::unique_ptr<host::Platform> platform_;
  host::SetupServices* services_ = nullptr;

 public:
  // Entry points of the fake protocols.
  static ActionsTest* current_;
  std::deque<TypedAnswer> answers_;
  std::vector<ShownDialog> inputs_;
  std::vector<ShownDialog> messages_;
  std::map<std::pair<std::string, std::u16string>, std::vector<UINT8>> stores_;
  std::optional<bool> exitAnswer_;
  unsigned exitQuestions_ = 0;
  std::optional<host::ResetRequest> reset_;
  std::vector<std::function<void()>> restores_;
  std::map<const void*, size_t> handedOut_;  // dialog strings not yet freed, by length
  unsigned freedUnwiped_ = 0;
};
