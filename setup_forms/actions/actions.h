// The question actions of the setup forms: the handler table that Callback registers with
// the platform's callback registry, and the pieces the handlers share (dialogs over the
// setup UI, cold reset, the upper CMOS bank).
#pragma once
#include "uefi/uefi.h"
#include "velk/setup_actions.h"
#include "velk/setup_ui_dialog.h"

// ---- Question ids ---------------------------------------------------------------------
enum SETUP_ACTION_QUESTION : EFI_QUESTION_ID {
  QuestionSystemDiagnostics = 0x1001,
  QuestionLocalMediaUpdate = 0x1002,
  QuestionSaveCustomDefaults = 0x1003,
  QuestionApplyCustomDefaults = 0x1004,
  QuestionApplyFactoryDefaults = 0x1005,
  QuestionIgnoreChangesAndExit = 0x1006,
  QuestionSaveChangesAndExit = 0x1007,
  QuestionFeatureByte = 0x1008,
  QuestionBuildId = 0x1009,
  QuestionSerialNumber = 0x100A,
  QuestionSkuNumber = 0x100B,
  QuestionProductFamily = 0x100C,
  QuestionBoardCtNumber = 0x100D,
  QuestionProductName = 0x100E,
  QuestionAssetTag = 0x2000,
  QuestionOwnershipTag = 0x2005,
  QuestionChangePowerOnPassword = 0x2014,
  QuestionChangeAdminPassword = 0x2015,
  QuestionRestoreSecurity = 0x201C,
  QuestionRestoreSecurityYes = 0x201D,
  QuestionCreateAdminPassword = 0x2027,
  QuestionCreatePowerOnPassword = 0x2028,
  QuestionFastBoot = 0x3002,
  QuestionSmbiosUuid = 0x302D,
  QuestionOptionRomExit = 0xF001,
};

// ---- String ids of the strings-only package list ---------------------------------------
enum SETUP_ACTION_STRING : EFI_STRING_ID {
  StrSaveCustomDefaults = 31,
  StrEmpty = 156,
  StrOk = 304,
  StrCurrentSetting = 799,
  StrClearHint = 800,
  StrInvalidFeatureByte = 804,
  StrBuildId = 917,
  StrBoardCtNumber = 923,
  StrSkuNumber = 925,
  StrProductName = 967,
  StrSerialNumber = 976,
  StrFeatureByte = 1029,
  StrAssetTag = 1079,
  StrOwnershipTag = 1080,
  StrProductFamily = 1081,
  StrSmbiosUuid = 1094,
  StrAdminPassword = 1096,
  StrPowerOnPassword = 1097,
  StrChangeAdminPassword = 1099,
  StrChangePowerOnPassword = 1101,
  StrEnterAdminPassword = 1102,
  StrEnterPowerOnPassword = 1103,
  StrConfirmPassword = 1104,
  StrPasswordsDiffer = 1105,
  StrPasswordEmpty = 1106,
  StrOldPassword = 1107,
  StrNewPassword = 1108,
  StrInvalidPassword = 1109,
  StrPolicyError = 1110,
  StrPolicyCriteria = 1111,
  StrPolicyMinimumLength = 1112,
  StrPolicyNoSpaces = 1113,
  StrAdminCredentials = 1114,
  StrInvalidCredentials = 1115,
  StrPasswordPolicies = 1249,
  StrPolicySymbol = 1251,
  StrPolicyNumber = 1252,
  StrPolicyUpperCase = 1253,
  StrPolicyLowerCase = 1254,
  StrCustomDefaultsSaved = 1293,
  StrCustomDefaultsNotSaved = 1294,
  StrInvalidSmbiosUuid = 1295,
};

// ---- Handler table ----------------------------------------------------------------------
struct SETUP_ACTION_ROW {
  EFI_QUESTION_ID QuestionId;
  SETUP_QUESTION_HANDLER Handler;
};
constexpr UINTN SETUP_ACTION_ROW_COUNT = 25;
// In registration order.
extern const SETUP_ACTION_ROW mSetupActionRows[SETUP_ACTION_ROW_COUNT];

// True when Args is given and names one of Ids: every handler refuses anything else.
template <UINTN N> bool IsOwnQuestion(const SETUP_CALLBACK_ARGS* Args, const EFI_QUESTION_ID (&Ids)[N]) {
  if (Args == nullptr) return false;
  for (UINTN i = 0; i < N; ++i)
    if (Args->QuestionId == Ids[i]) return true;
  return false;
}

// Handlers (actions/*.cpp, passwords/*.cpp).
EFI_STATUS EFIAPI SystemDiagnosticsHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI LocalMediaUpdateHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI SaveCustomDefaultsHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI ApplyCustomDefaultsHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI ApplyFactoryDefaultsHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI RestoreSecurityHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI IgnoreChangesAndExitHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI SaveChangesAndExitHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI SystemTagsHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI CreatePasswordHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI ChangePasswordHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI OptionRomExitHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI FastBootHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI FeatureByteHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI BuildIdHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI MachineDataHandler(SETUP_CALLBACK_ARGS* Args);
EFI_STATUS EFIAPI SmbiosUuidHandler(SETUP_CALLBACK_ARGS* Args);

// ---- Shared pieces ------------------------------------------------------------------------
// Value of a hexadecimal digit (either case), -1 for any other character.
inline INTN HexDigitValue(CHAR16 Char) {
  if (Char >= u'0' && Char <= u'9') return Char - u'0';
  if (Char >= u'A' && Char <= u'F') return Char - u'A' + 10;
  if (Char >= u'a' && Char <= u'f') return Char - u'a' + 10;
  return -1;
}

// String Id of the strings-only list in the platform language (else "en-US"); pool, NULL
// when missing.
CHAR16* SetupFormsString(EFI_STRING_ID Id);

// The setup UI's dialog protocol (cached); NULL when it is not installed.
SETUP_UI_DIALOG_PROTOCOL* SetupDialogs();

// A message box: Title and each of the Count message strings, one "OK" button.
EFI_STATUS ShowSetupMessage(EFI_STRING_ID Title, const EFI_STRING_ID* Messages, UINTN Count);
inline EFI_STATUS ShowSetupMessage(EFI_STRING_ID Title, EFI_STRING_ID Message) {
  return ShowSetupMessage(Title, &Message, 1);
}

// The input dialog on a field of FieldLength characters (FieldLength - 1 editable): shows
// the current value and stores what was typed into Field. Returns the dialog's status.
EFI_STATUS EditTextField(CHAR16* Field, UINTN FieldLength, EFI_STRING_ID Title, BOOLEAN ClearHint);

// ResetSystem(EfiResetCold); in firmware it does not return.
VOID SetupColdReset();

// The upper CMOS bank; a write to the checksummed range keeps its checksum.
UINT8 ReadUpperCmos(UINT8 Index);
VOID WriteUpperCmos(UINT8 Index, UINT8 Value);
