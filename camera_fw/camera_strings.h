// The camera driver's own string package list (15 languages), named CAMERA_STRINGS_GUID.
#pragma once
#include "uefi/hii_package.h"

// Publishes the list without a driver handle; NULL on failure.
EFI_HII_HANDLE CameraRegisterStrings();
