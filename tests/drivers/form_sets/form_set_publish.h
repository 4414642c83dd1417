// Publishing the test driver's form sets: one package list per form set (its forms package
// and the shared string packages), all registered with the driver handle.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"

// Publishes every form set for DriverHandle. Stops at the first failure.
EFI_STATUS PublishFormSets(EFI_HANDLE DriverHandle);
// Replaces the forms package of the Dynamic form set with its updated form.
EFI_STATUS UpdateDynamicFormSet();
// The package list published for FormSetGuid; NULL when there is none.
EFI_HII_HANDLE EFIAPI GetHiiHandle(const EFI_GUID* FormSetGuid);
