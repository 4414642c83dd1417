// SETUP_FORMSET_HANDLE_PROTOCOL and SETUP_STRING_KEY_PROTOCOL: how other drivers find the
// package lists of the form sets and the placeholders named by string keys.
#pragma once
#include "velk/setup_forms.h"

EFI_HII_HANDLE EFIAPI SetupGetFormSetHiiHandle(const EFI_GUID* FormSetGuid);

// Installs both protocols together on *Handle (a new handle when NULL).
EFI_STATUS InstallLookupProtocols(EFI_HANDLE* Handle);
