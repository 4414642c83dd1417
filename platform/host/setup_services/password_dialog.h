// The password dialog over the setup UI's own dialogs (masked input, message box).
#pragma once
#include "platform/host/platform.h"
#include "velk/password_services.h"

namespace host {
extern PASSWORD_DIALOG_PROTOCOL gPasswordDialogProtocol;
}  // namespace host
