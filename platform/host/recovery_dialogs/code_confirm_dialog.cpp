/*
 * Supplies the digit codes a confirmation asks for, either one preset code or digits drawn from a
 * seeded generator, and remembers the last one handed out.
 */
#include <stdexcept>

#include "platform/host/recovery_dialogs/recovery_dialogs.h"

namespace host {

// A zero seed becomes 1 because xorshift maps zero to zero and would give only "0" digits.
CodeConfirmDialog::CodeConfirmDialog(const RecoveryDialogOptions& options)
    : fixedCode_(options.fixedCode), state_(options.codeSeed != 0 ? options.codeSeed : 1) {
  if (fixedCode_ && fixedCode_->find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("recovery code confirmation: the fixed code must be digits only");
}

std::string CodeConfirmDialog::NextCode(size_t digits) {
  // The preset code is returned whole, whatever length digits asks for.
  if (fixedCode_) {
    lastCode_ = *fixedCode_;
    return lastCode_;
  }
  std::string code;
  for (size_t i = 0; i < digits; ++i) {
    // xorshift32: reproducible numbers for a given seed.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    code += static_cast<char>('0' + state_ % 10);
  }
  lastCode_ = code;
  return code;
}

}  // namespace host
