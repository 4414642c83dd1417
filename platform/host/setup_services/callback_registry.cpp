// Question handlers by id, walked in registration order by successive lookups.
#include <algorithm>

#include "platform/host/setup_services/setup_services.h"

namespace host {

EFI_STATUS CallbackRegistry::Register(UINT64 questionId, SETUP_QUESTION_HANDLER handler) {
  if (handler == nullptr) return EFI_INVALID_PARAMETER;
  auto& list = handlers_[questionId];
  // The same handler may be registered once per question id, but can serve several ids.
  if (std::find(list.begin(), list.end(), handler) != list.end()) return EFI_ALREADY_STARTED;
  list.push_back(handler);
  return EFI_SUCCESS;
}

EFI_STATUS CallbackRegistry::Unregister(UINT64 questionId, SETUP_QUESTION_HANDLER handler) {
  auto found = handlers_.find(questionId);
  if (found == handlers_.end()) return EFI_NOT_FOUND;
  auto& list = found->second;
  auto entry = std::find(list.begin(), list.end(), handler);
  if (entry == list.end()) return EFI_NOT_FOUND;
  list.erase(entry);
  // The saved position could now lie past the end of the shorter list, so the next lookup starts
  // again at the first handler.
  cursor_.erase(questionId);
  // Empty lists are not kept, which lets Lookup index a list it finds without testing for
  // emptiness.
  if (list.empty()) handlers_.erase(found);
  return EFI_SUCCESS;
}

EFI_STATUS CallbackRegistry::Lookup(UINT64 questionId, SETUP_QUESTION_HANDLER* handler) {
  if (handler == nullptr) return EFI_INVALID_PARAMETER;
  *handler = nullptr;
  auto found = handlers_.find(questionId);
  if (found == handlers_.end()) return EFI_NOT_FOUND;
  // A new cursor starts at 0. With handlers A and B, the first call gives A and
  // CALLBACK_REGISTRY_MORE_HANDLERS, the second gives B and EFI_SUCCESS, and the third starts over
  // with A.
  size_t& next = cursor_[questionId];
  *handler = found->second[next];
  if (++next < found->second.size()) return CALLBACK_REGISTRY_MORE_HANDLERS;
  next = 0;
  return EFI_SUCCESS;
}

size_t CallbackRegistry::HandlerCount(UINT64 questionId) const {
  auto found = handlers_.find(questionId);
  return found == handlers_.end() ? 0 : found->second.size();
}

size_t CallbackRegistry::RegisteredCount() const {
  size_t count = 0;
  for (const auto& [id, list] : handlers_) count += list.size();
  return count;
}

}  // namespace host
