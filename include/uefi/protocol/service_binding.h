// EFI_SERVICE_BINDING_PROTOCOL: creates and destroys the child handles through which a
// network service is used; each service installs it under its own GUID.
#pragma once
#include "uefi/base.h"

struct EFI_SERVICE_BINDING_PROTOCOL;

// *ChildHandle NULL makes a new handle; otherwise the child protocol goes onto it.
typedef EFI_STATUS(EFIAPI* EFI_SERVICE_BINDING_CREATE_CHILD)(EFI_SERVICE_BINDING_PROTOCOL* This,
                                                             EFI_HANDLE* ChildHandle);
typedef EFI_STATUS(EFIAPI* EFI_SERVICE_BINDING_DESTROY_CHILD)(EFI_SERVICE_BINDING_PROTOCOL* This,
                                                              EFI_HANDLE ChildHandle);

struct EFI_SERVICE_BINDING_PROTOCOL {
  EFI_SERVICE_BINDING_CREATE_CHILD CreateChild;
  EFI_SERVICE_BINDING_DESTROY_CHILD DestroyChild;
};
static_assert(sizeof(EFI_SERVICE_BINDING_PROTOCOL) == 16);
