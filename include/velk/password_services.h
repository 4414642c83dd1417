// The platform components behind the setup passwords: PASSWORD_SERVICES_PROTOCOL (stores,
// hashes and checks passwords against the policy), PASSWORD_DIALOG_PROTOCOL (asks for a
// password, shows a list of lines), CREDENTIAL_MODE_PROTOCOL (authentication by the other
// method) and PASSWORD_CHANGED_PROTOCOL (told when a password was set or cleared). Tables of
// function pointers without a This argument; slots the setup does not call are reserved.
#pragma once
#include "uefi/base.h"

// Password names.
constexpr const CHAR16* ADMIN_PASSWORD_NAME = u"AdminPW";
constexpr const CHAR16* POWER_ON_PASSWORD_NAME = u"PowerOnPW";
constexpr const CHAR16* LOCAL_USER_PASSWORD_NAME = u"DavaLocalUser1";

// Typed passwords are at most this many UTF-16 characters.
constexpr UINT16 PASSWORD_MAX_LENGTH = 32;

// The opaque record GetPasswordRecord fills and the other operations take back.
constexpr UINTN PASSWORD_RECORD_SIZE = 188;

// Where the platform's password service keeps its salted hashes (non-volatile, boot services
// only): per password a UINT16 name length, the name, a 16-byte salt and the 32-byte
// PBKDF2-HMAC-SHA256 digest (10000 iterations).
constexpr const CHAR16* PASSWORD_STORE_VARIABLE = u"VelkPasswordStore";
constexpr EFI_GUID PASSWORD_STORE_GUID = {0x39cb62f1, 0x74eb, 0x4d77, {0xa1, 0x93, 0xc6, 0x56, 0x97, 0x68, 0x83, 0xeb}};

// ---- PASSWORD_SERVICES_PROTOCOL ---------------------------------------------------------
constexpr EFI_GUID PASSWORD_SERVICES_PROTOCOL_GUID = {
    0xdc6fb3a7, 0x45c9, 0x6444, {0xfc, 0xde, 0x37, 0x9c, 0x56, 0xad, 0x38, 0x7b}};

constexpr UINT32 PASSWORD_ANY_INDEX = 0xFFFFFFFF;  // SetNewPassword: the service picks the slot
constexpr UINT8 PASSWORD_COMMIT = 1;               // CommitPasswords: make the pending changes effective
constexpr UINT8 PASSWORD_DISCARD = 0;              // CommitPasswords: drop them

// EFI_SECURITY_VIOLATION: the password breaks the policy.
typedef EFI_STATUS(EFIAPI* PASSWORD_SET_NEW)(const CHAR16* Name, const CHAR16* Password, UINT32* Index);
// EFI_SECURITY_VIOLATION: the new password breaks the policy; EFI_ACCESS_DENIED: wrong old one.
typedef EFI_STATUS(EFIAPI* PASSWORD_CHANGE)(VOID* Record, UINT8 Mode, const CHAR16* OldPassword,
                                            const CHAR16* NewPassword);
typedef BOOLEAN(EFIAPI* PASSWORD_CLEAR)(VOID* Record);
// LengthInBytes: of Password without its terminator.
typedef BOOLEAN(EFIAPI* PASSWORD_VERIFY)(VOID* Record, UINT8 Mode, UINT8 Flags, const CHAR16* Password,
                                         UINTN LengthInBytes);
// EFI_NOT_FOUND when no such password exists; *Installed = 1 when it is set.
typedef EFI_STATUS(EFIAPI* PASSWORD_GET_RECORD)(const CHAR16* Name, UINT32* Index, UINTN* Size, VOID* Buffer,
                                                UINTN* Installed);
// EFI_SUCCESS or EFI_ALREADY_STARTED: changes may be made.
typedef EFI_STATUS(EFIAPI* PASSWORD_CHECK_WRITABLE)(VOID);
typedef EFI_STATUS(EFIAPI* PASSWORD_COMMIT_CHANGES)(UINT8 Mode);
typedef EFI_STATUS(EFIAPI* PASSWORD_RESERVED)(VOID);

struct PASSWORD_SERVICES_PROTOCOL {
  PASSWORD_SET_NEW SetNewPassword;                  // 0
  PASSWORD_CHANGE ChangePassword;                   // 1
  PASSWORD_CLEAR ClearPassword;                     // 2
  PASSWORD_VERIFY VerifyPassword;                   // 3
  PASSWORD_RESERVED Reserved4;                      // 4
  PASSWORD_RESERVED Reserved5;                      // 5
  PASSWORD_RESERVED Reserved6;                      // 6
  PASSWORD_GET_RECORD GetPasswordRecord;            // 7
  PASSWORD_RESERVED Reserved8;                      // 8
  PASSWORD_RESERVED Reserved9;                      // 9
  PASSWORD_RESERVED Reserved10;                     // 10
  PASSWORD_RESERVED Reserved11;                     // 11
  PASSWORD_CHECK_WRITABLE CheckPasswordsWritable;   // 12
  PASSWORD_COMMIT_CHANGES CommitPasswords;          // 13
};
static_assert(sizeof(PASSWORD_SERVICES_PROTOCOL) == 14 * 8);

// ---- PASSWORD_DIALOG_PROTOCOL -----------------------------------------------------------
constexpr EFI_GUID PASSWORD_DIALOG_PROTOCOL_GUID = {
    0x6cfcb09a, 0xa74d, 0x4cc2, {0xb5, 0x80, 0x50, 0xe5, 0x68, 0x79, 0x88, 0xcf}};

// *Password: the typed text, pool memory the caller wipes and frees (NULL when nothing was
// typed). EFI_ABORTED when the user cancelled.
typedef EFI_STATUS(EFIAPI* PASSWORD_DIALOG_PROMPT)(const CHAR16* Title, UINTN PromptCount, const CHAR16** Prompts,
                                                   BOOLEAN Masked, UINT16 MaxLength, UINT16* Length,
                                                   CHAR16** Password);
typedef EFI_STATUS(EFIAPI* PASSWORD_DIALOG_SHOW_LIST)(const CHAR16* Title, UINTN LineCount, const CHAR16** Lines,
                                                      UINTN ButtonCount, const CHAR16** Buttons, UINT16 Default,
                                                      UINT64* Result);

struct PASSWORD_DIALOG_PROTOCOL {
  PASSWORD_DIALOG_PROMPT PromptPassword;      // 0
  PASSWORD_DIALOG_SHOW_LIST ShowMessageList;  // 1
};
static_assert(sizeof(PASSWORD_DIALOG_PROTOCOL) == 2 * 8);

// ---- CREDENTIAL_MODE_PROTOCOL -----------------------------------------------------------
constexpr EFI_GUID CREDENTIAL_MODE_PROTOCOL_GUID = {
    0x356f0b71, 0xd78e, 0x4196, {0x8c, 0xcf, 0xd1, 0x07, 0xd0, 0xd1, 0x51, 0xbc}};

constexpr UINT8 CREDENTIAL_MODE_ADMINISTRATOR = 1;

// EFI_SUCCESS when the user was authenticated by the other method.
typedef EFI_STATUS(EFIAPI* CREDENTIAL_MODE_AUTHENTICATE)(UINT8 Role);
typedef EFI_STATUS(EFIAPI* CREDENTIAL_MODE_RESERVED)(VOID);

struct CREDENTIAL_MODE_PROTOCOL {
  CREDENTIAL_MODE_RESERVED Reserved[7];  // 0..6
  CREDENTIAL_MODE_AUTHENTICATE Authenticate;  // 7
};
static_assert(sizeof(CREDENTIAL_MODE_PROTOCOL) == 8 * 8);

// ---- PASSWORD_CHANGED_PROTOCOL ----------------------------------------------------------
constexpr EFI_GUID PASSWORD_CHANGED_PROTOCOL_GUID = {
    0x5cee1652, 0x7c4e, 0x4a1d, {0x8a, 0x77, 0x8a, 0x77, 0xbf, 0x5f, 0x1d, 0x2e}};

typedef EFI_STATUS(EFIAPI* PASSWORD_CHANGED_RESERVED)(VOID);
// Set: 1 after the password was set or changed, 0 after it was cleared.
typedef EFI_STATUS(EFIAPI* PASSWORD_CHANGED_NOTIFY)(const CHAR16* Name, UINT8 Set);

struct PASSWORD_CHANGED_PROTOCOL {
  PASSWORD_CHANGED_RESERVED Reserved0;  // 0
  PASSWORD_CHANGED_NOTIFY PasswordChanged;  // 1
};
static_assert(sizeof(PASSWORD_CHANGED_PROTOCOL) == 2 * 8);
