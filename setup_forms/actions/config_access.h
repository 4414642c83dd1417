// The configuration access of the four setup form sets (one set of functions for all four;
// the form set is found from This) and the driver state the start-up leaves for it. The
// signatures are those of EFI_HII_CONFIG_ACCESS_PROTOCOL, so the functions go into its table.
#pragma once
#include "velk/setup_forms.h"

EFI_STATUS EFIAPI SetupFormsExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* Request,
                                          EFI_STRING* Progress, EFI_STRING* Results);
EFI_STATUS EFIAPI SetupFormsRouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* Configuration,
                                        EFI_STRING* Progress);
EFI_STATUS EFIAPI SetupFormsCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, EFI_BROWSER_ACTION Action,
                                     EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE* Value,
                                     EFI_BROWSER_ACTION_REQUEST* ActionRequest);

// The four contexts in registration order (SETUP_FORMSET_INDEX); NULL before the start-up.
extern SETUP_FORMSET_CONTEXT* mFormSetContexts;
// The strings-only package list: every dialog title and message comes from it.
extern EFI_HII_HANDLE mSetupFormsStringsHandle;
