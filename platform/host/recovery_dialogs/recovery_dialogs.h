// The platform components around the recovery driver's windows: DIALOG_BRACKET_PROTOCOL
// (records the Begin/End marks), CODE_CONFIRM_DIALOG_PROTOCOL (shows a notice or a
// generated number on the text console and reads it back from the console input) and
// LABEL_FILTER_PROTOCOL (the volume labels the removable-media boot skips).
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "velk/recovery_dialogs.h"

namespace host {

struct RecoveryDialogOptions {
  bool dialogBracket = true;
  bool codeConfirm = true;
  bool labelFilter = true;
  // The number the confirmation shows; nullopt: a fresh random number from codeSeed.
  std::optional<std::string> fixedCode;
  uint32_t codeSeed = 20261222;
};

class DialogBracket {
 public:
  struct Mark {
    bool begin;  // false: End
    EFI_GUID owner;
  };
  void Record(bool begin, const EFI_GUID* owner);
  const std::vector<Mark>& Marks() const { return marks_; }
  int Depth() const { return depth_; }  // Begins not yet ended

 private:
  std::vector<Mark> marks_;
  int depth_ = 0;
};

class CodeConfirmDialog {
 public:
  explicit CodeConfirmDialog(const RecoveryDialogOptions& options);
  // The code of the last ConfirmCode call ("" before the first).
  const std::string& LastCode() const { return lastCode_; }
  std::string NextCode(size_t digits);

 private:
  std::optional<std::string> fixedCode_;
  uint32_t state_;
  std::string lastCode_;
};

class LabelFilter {
 public:
  void Register(const std::u16string& label) { labels_.insert(Fold(label)); }
  bool IsRegistered(const std::u16string& label) const { return labels_.count(Fold(label)) != 0; }
  size_t Count() const { return labels_.size(); }

 private:
  static std::u16string Fold(std::u16string label);
  std::set<std::u16string> labels_;
};

// The components installed last (each aborts when it is not installed).
DialogBracket& CurrentDialogBracket();
CodeConfirmDialog& CurrentCodeConfirmDialog();
LabelFilter& CurrentLabelFilter();

// Installs the components the options ask for, each on a handle of its own; replaces the
// models of an earlier platform.
void InstallRecoveryDialogs(Platform& platform, const RecoveryDialogOptions& options = {});

}  // namespace host
