// SETUP_STRING_KEY_PROTOCOL.LookupStringKey: the package list and string id of the
// placeholder a string key names (the key table comes with the form sources).
#pragma once
#include "velk/setup_forms.h"

EFI_STATUS EFIAPI SetupLookupStringKey(UINT32 Key, EFI_HII_HANDLE* Handle, UINT16* StringId);
