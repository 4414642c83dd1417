// The ready-to-boot notification: from then on nothing is submitted to drivers, and the
// graphics output is looked up if the UI never needed it.
#pragma once
#include "uefi/base.h"

// Creates the notify event in the ready-to-boot group (needs UEFI 2.0 boot services).
EFI_STATUS UiRegisterReadyToBoot();
