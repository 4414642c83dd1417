// What the form-set test driver shows the tests: every call its configuration access
// received, the HII handles of its form sets and its own copies of the variable stores.
// Installed on the driver handle that carries its EFI_HII_CONFIG_ACCESS_PROTOCOL.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/ifr.h"
#include "uefi/protocol/hii_config_access.h"

constexpr EFI_GUID FORM_SET_TEST_PROTOCOL_GUID = {
    0x8B42C5A4, 0x1DF2, 0x40F8, {0xA0, 0xF6, 0xBF, 0x98, 0xE0, 0xBE, 0x70, 0x49}};

// Namespace of every variable store of the driver (TEST_STORE_GUID of forms/form_sets.vfi).
constexpr EFI_GUID FORM_SET_TEST_STORE_GUID = {
    0xDA8092FE, 0xD03F, 0x4B5F, {0x9D, 0x05, 0x4C, 0x83, 0x10, 0x98, 0xA8, 0x2E}};

enum FORM_SET_TEST_CALL_KIND : UINT32 {
  FormSetTestExtractConfig = 1,
  FormSetTestRouteConfig = 2,
  FormSetTestCallback = 3,
};

constexpr UINTN FORM_SET_TEST_TEXT_LENGTH = 320;  // characters kept of a request or configuration
constexpr UINT32 FORM_SET_TEST_CALLS_KEPT = 128;

struct FORM_SET_TEST_CALL {
  FORM_SET_TEST_CALL_KIND Kind;
  EFI_STATUS Status;  // what the driver answered
  // ExtractConfig: the request (empty for NULL); RouteConfig: the configuration. Cut to fit.
  CHAR16 Text[FORM_SET_TEST_TEXT_LENGTH];
  BOOLEAN TextCut;
  BOOLEAN TextWasNull;
  // Callback only.
  EFI_BROWSER_ACTION Action;
  EFI_QUESTION_ID QuestionId;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE Value;
  EFI_BROWSER_ACTION_REQUEST ActionRequest;  // what the driver asked of the browser
};

// Questions with a behaviour of their own (CHANGING callback):
//   Main form set 0x1001: PlatformLang switches between "en-US" and "de-DE".
//   Main form set 0x1002: the browser is asked to submit (EFI_BROWSER_ACTION_REQUEST_SUBMIT).
//   Dynamic form set 0x2001: the form set is replaced by its updated form (UpdatePackageList).
// Every other callback is recorded and answered EFI_SUCCESS.
struct FORM_SET_TEST_PROTOCOL {
  // Calls received since load or the last ClearCalls; only the first FORM_SET_TEST_CALLS_KEPT are kept.
  UINT32(EFIAPI* GetCallCount)();
  const FORM_SET_TEST_CALL*(EFIAPI* GetCall)(UINT32 Index);  // NULL beyond the kept calls
  VOID(EFIAPI* ClearCalls)();
  // The package list published for the form set FormSetGuid; NULL when there is none.
  EFI_HII_HANDLE(EFIAPI* GetHiiHandle)(const EFI_GUID* FormSetGuid);
  // The driver's own copy of the store Name (namespace TEST_STORE_GUID); NULL when unknown.
  UINT8*(EFIAPI* GetStore)(const CHAR16* Name, UINTN* Size);
};
