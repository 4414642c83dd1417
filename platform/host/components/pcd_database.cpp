/*
 * Keeps PCD values in ordered maps, first by token space and then by token, and reports changes to
 * callbacks. Define declares a token without notice, while Set checks the width, stores the value
 * and then runs the callbacks. The two walks keep no state: each finds the caller's last result
 * again and steps to the next key.
 */
#include <algorithm>
#include <cstring>

#include "platform/host/components/pcd_service.h"

namespace host {

// Copies the GUID into a std::array, which supplies the ordering a map key needs. A null pointer
// leaves the key as initialized, which selects the default space.
PcdDatabase::SpaceKey PcdDatabase::KeyOf(const EFI_GUID* space) {
  SpaceKey key{};
  if (space != nullptr) std::memcpy(key.data(), space, key.size());
  return key;
}

const PcdDatabase::Token* PcdDatabase::Find(const EFI_GUID* space, UINTN token) const {
  auto s = spaces_.find(KeyOf(space));
  if (s == spaces_.end()) return nullptr;
  auto t = s->second.tokens.find(token);
  return t == s->second.tokens.end() ? nullptr : &t->second;
}

PcdDatabase::Token* PcdDatabase::Find(const EFI_GUID* space, UINTN token) {
  return const_cast<Token*>(static_cast<const PcdDatabase*>(this)->Find(space, token));
}

void PcdDatabase::Define(const EFI_GUID* space, UINTN token, PcdWidth width, UINT64 value) {
  Space& entry = spaces_[KeyOf(space)];
  // Stored beside the key because NextTokenSpace hands out its address, which stays valid while
  // further spaces are added to the map.
  entry.guid = space != nullptr ? *space : EFI_GUID{};
  Token& t = entry.tokens[token];
  // Defining a token again replaces its width and value but keeps its callbacks, and does not call
  // them.
  t.width = width;
  t.value = width == PcdWidth::Boolean ? (value != 0) : value;
}

std::optional<UINT64> PcdDatabase::Get(const EFI_GUID* space, UINTN token, PcdWidth width) const {
  const Token* t = Find(space, token);
  if (t == nullptr || t->width != width) return std::nullopt;
  return t->value;
}

EFI_STATUS PcdDatabase::Set(const EFI_GUID* space, UINTN token, PcdWidth width, UINT64 value) {
  Token* t = Find(space, token);
  if (t == nullptr) {
    Define(space, token, width, value);
    t = Find(space, token);
  } else if (t->width != width) {
    return EFI_INVALID_PARAMETER;
  }
  t->value = width == PcdWidth::Boolean ? (value != 0) : value;
  const std::vector<Callback> callbacks = t->callbacks;  // a callback may change the list
  const UINTN size = Size(space, token);
  // Data points at the stored value itself, so writing through it changes the database. Map nodes
  // do not move, so t stays valid if a callback adds tokens.
  for (Callback callback : callbacks) callback(space, token, &t->value, size);
  return EFI_SUCCESS;
}

UINTN PcdDatabase::Size(const EFI_GUID* space, UINTN token) const {
  const Token* t = Find(space, token);
  if (t == nullptr) return 0;
  // Boolean has the enum value 0 and needs its own case. The other enum values are byte sizes,
  // such as 4 for Uint32.
  return t->width == PcdWidth::Boolean ? 1 : static_cast<UINTN>(t->width);
}

EFI_STATUS PcdDatabase::NextToken(const EFI_GUID* space, UINTN* token) const {
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  auto s = spaces_.find(KeyOf(space));
  if (s == spaces_.end()) return EFI_NOT_FOUND;
  const auto& tokens = s->second.tokens;
  // With tokens 5 and 9, 0 gives 5, 5 gives 9 and 9 gives 0.
  if (*token == 0) {
    *token = tokens.empty() ? 0 : tokens.begin()->first;
    return EFI_SUCCESS;
  }
  auto t = tokens.find(*token);
  if (t == tokens.end()) return EFI_NOT_FOUND;
  ++t;
  *token = t == tokens.end() ? 0 : t->first;
  return EFI_SUCCESS;
}

EFI_STATUS PcdDatabase::NextTokenSpace(const EFI_GUID** space) const {
  if (space == nullptr) return EFI_INVALID_PARAMETER;
  const SpaceKey defaultKey{};
  auto it = spaces_.begin();
  if (*space != nullptr) {
    it = spaces_.find(KeyOf(*space));
    // The walk leaves out the default space, so it is no valid position to continue from.
    if (it == spaces_.end() || it->first == defaultKey) return EFI_NOT_FOUND;
    ++it;
  }
  while (it != spaces_.end() && it->first == defaultKey) ++it;
  *space = it == spaces_.end() ? nullptr : &it->second.guid;
  return EFI_SUCCESS;
}

EFI_STATUS PcdDatabase::AddCallback(const EFI_GUID* space, UINTN token, Callback callback) {
  Token* t = Find(space, token);
  if (callback == nullptr) return EFI_INVALID_PARAMETER;
  if (t == nullptr) return EFI_NOT_FOUND;
  // Duplicates are kept: a callback added twice runs twice per Set, and RemoveCallback takes away
  // one entry at a time.
  t->callbacks.push_back(callback);
  return EFI_SUCCESS;
}

EFI_STATUS PcdDatabase::RemoveCallback(const EFI_GUID* space, UINTN token, Callback callback) {
  Token* t = Find(space, token);
  if (t == nullptr) return EFI_NOT_FOUND;
  auto it = std::find(t->callbacks.begin(), t->callbacks.end(), callback);
  if (it == t->callbacks.end()) return EFI_NOT_FOUND;
  t->callbacks.erase(it);
  return EFI_SUCCESS;
}

}  // namespace host
