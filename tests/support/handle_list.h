// The handle database as tests read it: LocateHandleBuffer's answer as a vector, the pool
// buffer given back.
#pragma once
#include <vector>

#include "lib/globals.h"
#include "lib/pool.h"

// Handles carrying `Protocol` (every handle when it is NULL), in creation order; empty when
// there are none.
inline std::vector<EFI_HANDLE> LocateHandles(const EFI_GUID* Protocol) {
  UINTN count = 0;
  EFI_HANDLE* buffer = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(Protocol != nullptr ? ByProtocol : AllHandles, Protocol, nullptr, &count,
                                        &buffer)))
    return {};
  std::vector<EFI_HANDLE> handles(buffer, buffer + count);
  FreePool(buffer);
  return handles;
}
