// The platform components behind the setup forms' action questions:
// CALLBACK_REGISTRY_PROTOCOL (question handlers by question id), SETTINGS_SERVICE_PROTOCOL
// (factory, custom and security defaults), LOCAL_MEDIA_UPDATE_PROTOCOL (firmware update
// from local media), and the diagnostics application's file name. Tables of function
// pointers without a This argument.
#pragma once
#include <stddef.h>

#include "uefi/base.h"
#include "uefi/protocol/hii_config_access.h"

// ---- Question handlers ------------------------------------------------------------------
#pragma pack(push, 1)
// What a question handler is given: the arguments of the Callback it serves.
struct SETUP_CALLBACK_ARGS {
  const EFI_HII_CONFIG_ACCESS_PROTOCOL* This;
  EFI_BROWSER_ACTION Action;
  EFI_QUESTION_ID QuestionId;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE* Value;
  EFI_BROWSER_ACTION_REQUEST* ActionRequest;
};
#pragma pack(pop)
static_assert(sizeof(SETUP_CALLBACK_ARGS) == 35 && offsetof(SETUP_CALLBACK_ARGS, Action) == 8 &&
              offsetof(SETUP_CALLBACK_ARGS, QuestionId) == 16 && offsetof(SETUP_CALLBACK_ARGS, Type) == 18 &&
              offsetof(SETUP_CALLBACK_ARGS, Value) == 19 && offsetof(SETUP_CALLBACK_ARGS, ActionRequest) == 27);

typedef EFI_STATUS(EFIAPI* SETUP_QUESTION_HANDLER)(SETUP_CALLBACK_ARGS* Args);

constexpr EFI_GUID CALLBACK_REGISTRY_PROTOCOL_GUID = {
    0xee63ce96, 0xb809, 0x41d5, {0xab, 0x97, 0xfc, 0x97, 0x8d, 0xa5, 0x26, 0xf0}};

// LookupHandler's answer when further handlers are registered for the same id: the next
// call gives the next one. The last handler is answered with EFI_SUCCESS, none with
// EFI_NOT_FOUND.
constexpr EFI_STATUS CALLBACK_REGISTRY_MORE_HANDLERS = EFI_VOLUME_FULL;

typedef EFI_STATUS(EFIAPI* CALLBACK_REGISTRY_REGISTER)(UINT64 QuestionId, SETUP_QUESTION_HANDLER Handler);
typedef EFI_STATUS(EFIAPI* CALLBACK_REGISTRY_UNREGISTER)(UINT64 QuestionId, SETUP_QUESTION_HANDLER Handler);
typedef EFI_STATUS(EFIAPI* CALLBACK_REGISTRY_LOOKUP)(UINT64 QuestionId, SETUP_QUESTION_HANDLER* Handler);

struct CALLBACK_REGISTRY_PROTOCOL {
  CALLBACK_REGISTRY_REGISTER RegisterHandler;      // 0
  CALLBACK_REGISTRY_UNREGISTER UnregisterHandler;  // 1
  CALLBACK_REGISTRY_LOOKUP LookupHandler;          // 2
};
static_assert(sizeof(CALLBACK_REGISTRY_PROTOCOL) == 3 * 8);

// ---- Settings service -------------------------------------------------------------------
constexpr EFI_GUID SETTINGS_SERVICE_PROTOCOL_GUID = {
    0xbe75961d, 0x3573, 0x4ceb, {0xa3, 0x13, 0x81, 0xc0, 0x1e, 0x9b, 0xee, 0xb7}};

constexpr UINT32 SETTINGS_REQUEST_ITEM_KIND = 4;

struct SETTINGS_REQUEST_ITEM {
  UINT32 Kind;  // always SETTINGS_REQUEST_ITEM_KIND
  UINT32 Reserved0;
  VOID* Data;       // NULL for an empty request
  UINT64 DataSize;  // 0 when Data is NULL
  UINT32 Reserved1;
};
static_assert(sizeof(SETTINGS_REQUEST_ITEM) == 32 && offsetof(SETTINGS_REQUEST_ITEM, Data) == 8 &&
              offsetof(SETTINGS_REQUEST_ITEM, DataSize) == 16 && offsetof(SETTINGS_REQUEST_ITEM, Reserved1) == 24);

struct SETTINGS_REQUEST {
  UINT8 Count;  // always 1
  UINT8 Reserved[7];
  SETTINGS_REQUEST_ITEM* Item;
};
static_assert(sizeof(SETTINGS_REQUEST) == 16 && offsetof(SETTINGS_REQUEST, Item) == 8);

typedef EFI_STATUS(EFIAPI* SETTINGS_SERVICE_CALL)(SETTINGS_REQUEST* Request);

struct SETTINGS_SERVICE_PROTOCOL {
  SETTINGS_SERVICE_CALL ApplyFactoryDefaults;     // 0
  SETTINGS_SERVICE_CALL ApplyCustomDefaults;      // 1
  SETTINGS_SERVICE_CALL CustomDefaultsSaved;      // 2: the "<store>_CUSTOM_BS" copies were written
  SETTINGS_SERVICE_CALL RestoreSecurityDefaults;  // 3: Data is the administrator password typed, if any
};
static_assert(sizeof(SETTINGS_SERVICE_PROTOCOL) == 4 * 8);

// The suffix of the variables that hold a store's custom defaults ("<store>_CUSTOM_BS").
constexpr const CHAR16* CUSTOM_DEFAULTS_SUFFIX = u"_CUSTOM_BS";

// ---- Local media update -----------------------------------------------------------------
constexpr EFI_GUID LOCAL_MEDIA_UPDATE_PROTOCOL_GUID = {
    0xa94eff95, 0xa8ce, 0x4438, {0x9f, 0x3e, 0x56, 0x74, 0x9c, 0x1a, 0x39, 0x16}};

typedef EFI_STATUS(EFIAPI* LOCAL_MEDIA_UPDATE_START)(VOID);

struct LOCAL_MEDIA_UPDATE_PROTOCOL {
  LOCAL_MEDIA_UPDATE_START StartUpdate;  // 0
};
static_assert(sizeof(LOCAL_MEDIA_UPDATE_PROTOCOL) == 8);

// ---- Diagnostics --------------------------------------------------------------------------
// The diagnostics application's file in the firmware volume the setup forms driver came from.
constexpr EFI_GUID DIAGNOSTICS_APP_FILE_GUID = {
    0xaf8898c9, 0x9b92, 0x4556, {0x83, 0x18, 0xe4, 0x25, 0xc9, 0xde, 0x0a, 0x65}};
