// Named events the setup UI signals for other drivers (install and at once uninstall a
// protocol of the GUID with a NULL interface on a new handle).
#pragma once
#include "uefi/base.h"

// After every driver callback the setup browser made.
constexpr EFI_GUID SETUP_UI_CALLBACK_DONE_EVENT_GUID = {
    0x90A19065, 0x70EF, 0x4521, {0xBE, 0x9A, 0x76, 0xB2, 0x9F, 0x56, 0x9E, 0x89}};

// When a setup session starts (the camera driver patches its strings into the forms then).
constexpr EFI_GUID SETUP_ENTER_EVENT_GUID = {
    0x8199DE6A, 0xAB2B, 0x4F6A, {0xAF, 0xC0, 0xA1, 0x97, 0x4F, 0x8A, 0x51, 0xCB}};

// Every variable store of the session was sent to its driver.
constexpr EFI_GUID SETUP_SAVED_EVENT_GUID = {
    0x24026E90, 0x1D96, 0x4321, {0x97, 0x62, 0xC9, 0x8B, 0x47, 0x9C, 0xBB, 0x26}};
// The user left setup without saving.
constexpr EFI_GUID SETUP_DISCARDED_EVENT_GUID = {
    0xB8AA8A00, 0xD5B1, 0x41D0, {0x87, 0x00, 0x99, 0x63, 0x4C, 0xF7, 0xB8, 0x63}};
