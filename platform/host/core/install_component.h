// Platform components install their protocol on a handle of their own; a component that
// cannot be installed leaves the platform unusable, so the process stops with a message.
#pragma once
#include "platform/host/platform.h"

namespace host {

// Installs Interface (may be NULL) under Guid on a new handle and returns the handle; `What`
// names the component in the message when that fails.
EFI_HANDLE InstallComponentOrAbort(Platform& platform, const EFI_GUID& guid, VOID* interface, const char* what);

}  // namespace host
