// A form set's question table and one variable store, as the form-set model would give
// them to the expressions.
#pragma once
#include <vector>

#include "setup_ui/widgets/expression_source.h"

namespace expr_test {

class QuestionStore {
 public:
  static constexpr UINT16 kVarStoreId = 1;

  QuestionStore(std::vector<UI_QUESTION_ENTRY> questions, size_t storeSize) : questions_(std::move(questions)) {
    buffer_.resize(storeSize);
    current_ = this;
  }
  ~QuestionStore() { current_ = nullptr; }

  std::vector<UINT8>& Buffer() { return buffer_; }
  UI_EXPRESSION_SOURCE Source(EFI_HII_HANDLE hiiHandle = nullptr) const {
    return {hiiHandle, questions_.data(), static_cast<UINT32>(questions_.size()), &FindBuffer};
  }

 private:
  static UINT8* EFIAPI FindBuffer(UINT16 varStoreId, EFI_HII_HANDLE, UINT64* size) {
    if (current_ == nullptr || varStoreId != kVarStoreId) return nullptr;
    *size = current_->buffer_.size();
    return current_->buffer_.data();
  }

  static inline QuestionStore* current_ = nullptr;
  std::vector<UI_QUESTION_ENTRY> questions_;
  std::vector<UINT8> buffer_;
};

}  // namespace expr_test
