// EFI_HII_CONFIG_ACCESS_PROTOCOL of the setup form sets. ExtractConfig and RouteConfig move
// whole buffer stores between variables and the browser; the factory data is committed by
// its management-mode handler instead of being written here. Callback hands each question
// to the handlers registered for its id.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/actions/config_access.h"
#include "setup_forms/passwords/passwords.h"
#include "setup_forms/services/smm_messages.h"
#include "velk/platform_variables.h"

namespace {

constinit ProtocolCache mRegistryCache = {&CALLBACK_REGISTRY_PROTOCOL_GUID};
// The boot (library generation) whose registry got the handlers; 0 = not yet.
UINTN mHandlersRegisteredIn = 0;

// "GUID=" 32 hex digits "&NAME=" name hex ...
constexpr UINTN kGuidDigitsStart = 5;
constexpr UINTN kGuidEnd = 37;
constexpr UINTN kNameStart = 43;

// The store a configuration string names. The GUID's hex gives its bytes in memory order;
// the name is four hex digits (big-endian) per character.
EFI_STATUS ParseConfigHeader(const CHAR16* Config, EFI_GUID* Guid, PoolPtr<CHAR16>& Name) {
  UINTN length = StrLen(Config);
  if (length <= kNameStart || Config[kGuidEnd] != u'&' || StrnCmp(Config, u"GUID=", 5) != 0 ||
      StrnCmp(Config + kGuidEnd + 1, u"NAME=", 5) != 0)
    return EFI_INVALID_PARAMETER;
  auto* guidBytes = reinterpret_cast<UINT8*>(Guid);
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i) {
    INTN high = HexDigitValue(Config[kGuidDigitsStart + 2 * i]);
    INTN low = HexDigitValue(Config[kGuidDigitsStart + 2 * i + 1]);
    if (high < 0 || low < 0) return EFI_INVALID_PARAMETER;
    guidBytes[i] = static_cast<UINT8>(high << 4 | low);
  }
  UINTN digits = 0;
  while (kNameStart + digits < length && Config[kNameStart + digits] != u'&') ++digits;
  if (digits == 0 || digits % 4 != 0) return EFI_INVALID_PARAMETER;
  Name.Reset(static_cast<CHAR16*>(AllocateZeroPool((digits / 4 + 1) * sizeof(CHAR16))));
  if (!Name) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < digits / 4; ++i) {
    UINT16 value = 0;
    for (UINTN d = 0; d < 4; ++d) {
      INTN digit = HexDigitValue(Config[kNameStart + 4 * i + d]);
      if (digit < 0) return EFI_INVALID_PARAMETER;
      value = static_cast<UINT16>(value << 4 | digit);
    }
    if (value == 0) return EFI_INVALID_PARAMETER;
    Name[i] = value;
  }
  return EFI_SUCCESS;
}

// Puts the variable's current contents into the browser's copy of the store.
VOID RefreshBrowserCopy(const CHAR16* Name, const EFI_GUID* Guid) {
  PoolPtr<VOID> value;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(Name, Guid, value.OutParam(), &size)) || !value) return;
  HiiSetBrowserData(Guid, Name, size, static_cast<const UINT8*>(value.Get()), nullptr);
}

// Writes a changed store: factory data through its management-mode handler, anything else
// as the variable with its old attributes.
EFI_STATUS WriteStore(const CHAR16* Name, const EFI_GUID* Guid, UINT32 Attributes, UINTN Size, UINT8* Buffer) {
  const bool factoryConfig = *Guid == FACTORY_DATA_GUID && StrCmp(Name, u"FactoryConfig") == 0;
  const bool buildId = *Guid == FACTORY_DATA_GUID && StrCmp(Name, u"BuildId") == 0;
  if (!factoryConfig && !buildId) return gRT->SetVariable(Name, Guid, Attributes, Size, Buffer);
  EFI_STATUS answer = EFI_INVALID_PARAMETER;
  // Buffer carries one zero character past Size, so the text is always terminated.
  EFI_STATUS status = SendFactoryDataRequest(factoryConfig ? FactoryDataCommitConfig : FactoryDataCommitBuildId,
                                             reinterpret_cast<const CHAR16*>(Buffer), &answer);
  if (factoryConfig) {
    RefreshBrowserCopy(u"TpmOptions", &PLATFORM_VARIABLE_GUID);
    RefreshBrowserCopy(u"VelkCpr", &PLATFORM_VARIABLE_GUID);
  }
  return EFI_ERROR(status) ? status : answer;
}

VOID RegisterQuestionHandlers() {
  if (mHandlersRegisteredIn == gLibGeneration) return;
  auto* registry = LocateCached<CALLBACK_REGISTRY_PROTOCOL>(mRegistryCache);
  if (registry == nullptr) return;
  for (const auto& row : mSetupActionRows) registry->RegisterHandler(row.QuestionId, row.Handler);
  mHandlersRegisteredIn = gLibGeneration;
}

bool LeftToTextModeSetup() {
  UINT8 flag = 0;
  UINTN size = sizeof(flag);
  return !EFI_ERROR(gRT->GetVariable(u"VELK_IsTextModeUefiDriver", &PLATFORM_VARIABLE_GUID, nullptr, &size, &flag)) &&
         flag != 0;
}

}  // namespace

EFI_STATUS EFIAPI SetupFormsExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* Request,
                                          EFI_STRING* Progress, EFI_STRING* Results) {
  if (Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  if (Request == nullptr) return EFI_NOT_FOUND;
  *Progress = const_cast<EFI_STRING>(Request);
  EFI_GUID guid;
  PoolPtr<CHAR16> name;
  if (EFI_ERROR(ParseConfigHeader(Request, &guid, name))) return EFI_INVALID_PARAMETER;
  PoolPtr<VOID> value;
  UINTN size = 0;
  EFI_STATUS status = GetVariable2(name.Get(), &guid, value.OutParam(), &size);
  if (EFI_ERROR(status)) return status;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;
  status = routing->BlockToConfig(routing, Request, static_cast<const UINT8*>(value.Get()), size, Results, Progress);
  if (!EFI_ERROR(status) && StrStr(Request, u"OFFSET") == nullptr)
    *Progress = const_cast<EFI_STRING>(Request) + StrLen(Request);
  return status;
}

EFI_STATUS EFIAPI SetupFormsRouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* Configuration,
                                        EFI_STRING* Progress) {
  if (Configuration == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = const_cast<EFI_STRING>(Configuration);
  EFI_GUID guid;
  PoolPtr<CHAR16> name;
  EFI_STATUS status = ParseConfigHeader(Configuration, &guid, name);
  if (EFI_ERROR(status)) return status;
  if (StrCmp(name.Get(), u"FactoryConfigFlags") == 0) return EFI_SUCCESS;

  UINTN size = 0;
  UINT32 attributes = 0;
  status = gRT->GetVariable(name.Get(), &guid, &attributes, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
  // One zero character past the variable keeps a stored string terminated.
  PoolPtr<UINT8> buffer(static_cast<UINT8*>(AllocateZeroPool(size + sizeof(CHAR16))));
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  status = gRT->GetVariable(name.Get(), &guid, &attributes, &size, buffer.Get());
  if (EFI_ERROR(status)) return status;
  PoolPtr<UINT8> old(static_cast<UINT8*>(AllocateCopyPool(size, buffer.Get())));

  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;
  // The variable keeps its size whatever part of it the configuration covers.
  UINTN blockSize = size;
  status = routing->ConfigToBlock(routing, Configuration, buffer.Get(), &blockSize, Progress);
  if (EFI_ERROR(status)) return status;

  if (!old || CompareMem(old.Get(), buffer.Get(), size) != 0) {
    status = WriteStore(name.Get(), &guid, attributes, size, buffer.Get());
    if (EFI_ERROR(status)) return status;
  }
  CommitPendingPasswordChanges();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetupFormsCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, EFI_BROWSER_ACTION Action,
                                     EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE* Value,
                                     EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  RegisterQuestionHandlers();
  if (LeftToTextModeSetup()) return EFI_UNSUPPORTED;
  SETUP_CALLBACK_ARGS args = {This, Action, QuestionId, Type, Value, ActionRequest};
  auto* registry = LocateCached<CALLBACK_REGISTRY_PROTOCOL>(mRegistryCache);
  if (registry == nullptr) return EFI_NOT_FOUND;
  EFI_STATUS result = EFI_SUCCESS;
  EFI_STATUS status;
  do {
    SETUP_QUESTION_HANDLER handler = nullptr;
    status = registry->LookupHandler(QuestionId, &handler);
    if ((status == EFI_SUCCESS || status == CALLBACK_REGISTRY_MORE_HANDLERS) && handler != nullptr)
      result = handler(&args);
  } while (status == CALLBACK_REGISTRY_MORE_HANDLERS);
  return result;
}
