// Answering the platform's form browser while a session is armed: its SendForm and
// BrowserCallback are replaced in place, so that drivers asking the browser for their
// current settings get the values in the session's storage buffers.
#pragma once
#include "setup_ui/core/storage.h"
#include "uefi/protocol/form_browser2.h"

// Switches the override on (saving the browser's two functions) or off (writing them back).
// EFI_UNSUPPORTED when switched off while not in force; the LocateProtocol status when the
// platform has no form browser.
EFI_STATUS UiSwitchBrowserOverride(BOOLEAN On);

// SETUP_UI_LAUNCH_PROTOCOL.ToggleBrowserOverride: flips the wanted state and applies it.
EFI_STATUS EFIAPI UiToggleBrowserOverride();

// The replacement BrowserCallback. Without a GUID and name it serves the first store of the
// form set on screen; with them, the first store of that GUID and name that is global or
// used by the form set on screen.
EFI_STATUS EFIAPI UiBrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL* This, UINTN* ResultsDataSize,
                                    EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID* VariableGuid,
                                    const CHAR16* VariableName);

// The store BrowserCallback serves for (VariableGuid, VariableName), both NULL for the form
// set on screen. NULL when there is none.
UI_STORAGE* UiFindBrowserStorage(const EFI_GUID* VariableGuid, const CHAR16* VariableName);
