// The setup passwords: create and change dialogs (the question handlers live in
// passwords.cpp), the pending mark that the next save commits, and the administrator check
// that guards restoring the security settings.
#pragma once
#include "lib/pool.h"
#include "uefi/uefi.h"
#include "velk/password_services.h"

// Whether a password was created, changed or cleared since the last commit or discard.
BOOLEAN PasswordChangePending();

// Tells the password service to make the pending changes effective (PASSWORD_COMMIT) or to
// drop them (PASSWORD_DISCARD) and clears the pending mark. Nothing without the service.
VOID CommitPasswordChanges(UINT8 Mode);

// For a save: commits when a change is pending.
VOID CommitPendingPasswordChanges();

// The administrator check: TRUE when the user may act as administrator. Typed receives the
// administrator password when one was asked for (empty otherwise); its length in bytes,
// without terminator, goes to *TypedBytes.
BOOLEAN RunAdministratorCheck(SecretBuffer& Typed, UINTN* TypedBytes);

// The password service and dialog (cached); NULL when absent.
PASSWORD_SERVICES_PROTOCOL* PasswordServices();
PASSWORD_DIALOG_PROTOCOL* PasswordDialog();
