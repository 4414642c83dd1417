// The setup UI's session protocols: SETUP_UI_LAUNCH_PROTOCOL (the platform's boot manager
// prepares the screen and runs setup) and SETUP_UI_EXIT_PROTOCOL (the setup forms' exit
// questions), plus the name of the UI driver's own string package list. Tables of function
// pointers without a This argument.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID SETUP_UI_LAUNCH_PROTOCOL_GUID = {
    0x2880a58c, 0x2560, 0x4794, {0xbd, 0x2a, 0x42, 0x60, 0x9e, 0x28, 0x39, 0x05}};
constexpr EFI_GUID SETUP_UI_EXIT_PROTOCOL_GUID = {
    0x6ca54068, 0x7482, 0x4ad6, {0xa4, 0x57, 0x54, 0x2d, 0x32, 0x7b, 0x48, 0x37}};
// The package list of the UI driver's eight strings; looked up by this name, not by handle.
constexpr EFI_GUID SETUP_UI_PACKAGE_LIST_GUID = {
    0xa97c91d0, 0x6feb, 0x4555, {0xb0, 0xda, 0x4e, 0x79, 0xec, 0x00, 0x9d, 0x68}};

// Build or refresh the screen context; with EnterSetup TRUE also arm a setup session.
typedef EFI_STATUS(EFIAPI* SETUP_UI_PREPARE_SCREEN)(BOOLEAN EnterSetup);
// Run the setup session until the user leaves, then reset the system.
typedef EFI_STATUS(EFIAPI* SETUP_UI_RUN_SETUP)(VOID);
// Switch the form-browser override off, or on again.
typedef EFI_STATUS(EFIAPI* SETUP_UI_TOGGLE_BROWSER_OVERRIDE)(VOID);

struct SETUP_UI_LAUNCH_PROTOCOL {
  SETUP_UI_PREPARE_SCREEN PrepareScreen;
  SETUP_UI_RUN_SETUP RunSetup;
  SETUP_UI_TOGGLE_BROWSER_OVERRIDE ToggleBrowserOverride;
};
static_assert(sizeof(SETUP_UI_LAUNCH_PROTOCOL) == 3 * 8);

// TRUE when the user chose yes and all storage was submitted.
typedef BOOLEAN(EFIAPI* SETUP_UI_CONFIRM_SAVE_CHANGES)(VOID);
// TRUE for yes (storage submitted) or no (changes discarded); FALSE when cancelled.
typedef BOOLEAN(EFIAPI* SETUP_UI_CONFIRM_EXIT)(VOID);

struct SETUP_UI_EXIT_PROTOCOL {
  SETUP_UI_CONFIRM_SAVE_CHANGES ConfirmSaveChanges;
  SETUP_UI_CONFIRM_EXIT ConfirmExit;
};
static_assert(sizeof(SETUP_UI_EXIT_PROTOCOL) == 2 * 8);
