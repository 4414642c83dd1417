/*
 * Serves the driver's stores as HII configuration strings and acts on a few question callbacks.
 * Each protocol entry point records the call first, checks its arguments, passes the work to a
 * helper and then puts the resulting status into the record. Extraction has the platform's routing
 * protocol turn a store's buffer into text; routing has it turn text into bytes on a copy, which
 * replaces the buffer only on success. SetConfigAccessHandle has to run before a NULL request
 * arrives, because the headers built for it use the stored handle.
 */
#include "config_access.h"

#include "call_log.h"
#include "driver_stores.h"
#include "form_set_publish.h"
#include "lib/config_string.h"
#include "lib/globals.h"
#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "uefi/uefi.h"

namespace {

// Callback is not told which form set a question belongs to, so these ids must stay distinct
// across all the form sets.
constexpr EFI_QUESTION_ID kSwitchLanguage = 0x1001;
constexpr EFI_QUESTION_ID kSubmitExit = 0x1002;
constexpr EFI_QUESTION_ID kAddStatement = 0x2001;

EFI_HANDLE mDriverHandle;

// Matches on the store namespace and name only; the PATH part of the header is not passed to the
// comparison. NULL means the string names no store of this driver.
const DRIVER_STORE* StoreNamedBy(const CHAR16* ConfigString) {
  UINTN count = 0;
  const DRIVER_STORE* stores = DriverStores(&count);
  for (UINTN i = 0; i < count; ++i)
    if (HiiIsConfigHdrMatch(ConfigString, &FORM_SET_TEST_STORE_GUID, stores[i].Name)) return &stores[i];
  return nullptr;
}

// The whole of Store as a configuration string: its header and every byte.
EFI_STATUS StoreToConfig(const CHAR16* Request, const DRIVER_STORE* Store, EFI_STRING* Results,
                         EFI_STRING* Progress) {
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;
  return routing->BlockToConfig(routing, Request, static_cast<const UINT8*>(Store->Buffer), Store->Size, Results,
                                Progress);
}

// The request for all of Store: Header (or the store's own header) and one block over it.
CHAR16* WholeStoreRequest(const CHAR16* Header, const DRIVER_STORE* Store) {
  // Declared outside the branch because Header points into this string until CatSPrint has read
  // it.
  PoolPtr<CHAR16> ownHeader;
  if (Header == nullptr) {
    ownHeader.Reset(ConstructConfigHdr(&FORM_SET_TEST_STORE_GUID, Store->Name, mDriverHandle));
    if (!ownHeader) return nullptr;
    Header = ownHeader.Get();
  }
  // The width is written in hexadecimal without a prefix, as configuration strings expect: the
  // 4-byte BootConfig gives "&OFFSET=0&WIDTH=4", and a store of 26 bytes would give "WIDTH=1a".
  return CatSPrint(nullptr, u"%s&OFFSET=0&WIDTH=%lx", Header, static_cast<UINT64>(Store->Size));
}

// Request NULL: every store, joined with '&'.
EFI_STATUS ExtractAll(EFI_STRING* Results) {
  // Either all stores are returned or none: the text gathered so far is released on an early
  // return, and Results is assigned only after the last store.
  UINTN count = 0;
  const DRIVER_STORE* stores = DriverStores(&count);
  PoolPtr<CHAR16> all;
  for (UINTN i = 0; i < count; ++i) {
    PoolPtr<CHAR16> request(WholeStoreRequest(nullptr, &stores[i]));
    if (!request) return EFI_OUT_OF_RESOURCES;
    PoolPtr<CHAR16> config;
    // This position lies inside the temporary request, which is freed at the end of the pass, so
    // it is not handed to the caller.
    EFI_STRING progress = nullptr;
    const EFI_STATUS status = StoreToConfig(request.Get(), &stores[i], config.OutParam(), &progress);
    if (EFI_ERROR(status)) return status;
    // The longer string is built from the old one before Reset releases it. Only the first store
    // goes in without a leading '&'.
    all.Reset(all ? CatSPrint(all.Get(), u"&%s", config.Get()) : CatSPrint(nullptr, u"%s", config.Get()));
    if (!all) return EFI_OUT_OF_RESOURCES;
  }
  *Results = all.Release();
  return EFI_SUCCESS;
}

// A request that already lists blocks goes to the routing protocol unchanged, together with the
// caller's Progress. A bare header is first widened to one block over the store.
EFI_STATUS ExtractOne(const CHAR16* Request, EFI_STRING* Progress, EFI_STRING* Results) {
  const DRIVER_STORE* store = StoreNamedBy(Request);
  if (store == nullptr) return EFI_NOT_FOUND;
  // A request of the header alone asks for the whole store.
  if (StrStr(Request, u"&OFFSET=") != nullptr) return StoreToConfig(Request, store, Results, Progress);
  PoolPtr<CHAR16> whole(WholeStoreRequest(Request, store));
  if (!whole) return EFI_OUT_OF_RESOURCES;
  EFI_STRING progress = nullptr;
  const EFI_STATUS status = StoreToConfig(whole.Get(), store, Results, &progress);
  // The routing protocol's own position refers to the widened string, which is freed on return.
  // Success is therefore reported as the terminator of the caller's string; after a failure
  // Progress keeps the start that ExtractConfig set.
  if (!EFI_ERROR(status)) *Progress = const_cast<EFI_STRING>(Request) + StrLen(Request);
  return status;
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* Request,
                                EFI_STRING* Progress, EFI_STRING* Results) {
  // Recorded before the arguments are checked, so refused calls are counted too. The record is
  // NULL once the log is full, which must not change the answer.
  FORM_SET_TEST_CALL* call = RecordCall(FormSetTestExtractConfig, Request);
  EFI_STATUS status;
  if (This != &mFormSetConfigAccess || Progress == nullptr || Results == nullptr) {
    status = EFI_INVALID_PARAMETER;
  } else {
    *Results = nullptr;
    *Progress = const_cast<EFI_STRING>(Request);
    status = Request == nullptr ? ExtractAll(Results) : ExtractOne(Request, Progress, Results);
    if (EFI_ERROR(status)) FreePool(*Results);
  }
  if (call != nullptr) call->Status = status;
  return status;
}

// Writes Configuration into its store. A configuration that does not fit leaves the store
// as it was.
EFI_STATUS RouteOne(const CHAR16* Configuration, EFI_STRING* Progress) {
  const DRIVER_STORE* store = StoreNamedBy(Configuration);
  if (store == nullptr) return EFI_NOT_FOUND;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;
  // The copy starts from the current contents because a configuration may name only some blocks;
  // bytes it leaves out must keep their values when the whole copy is written back.
  PoolPtr<UINT8> copy(static_cast<UINT8*>(AllocateCopyPool(store->Size, store->Buffer)));
  if (!copy) return EFI_OUT_OF_RESOURCES;
  // ConfigToBlock takes the size by pointer and may change it, so it gets a local variable and the
  // store's own size stays intact.
  UINTN size = store->Size;
  const EFI_STATUS status = routing->ConfigToBlock(routing, Configuration, copy.Get(), &size, Progress);
  if (!EFI_ERROR(status)) CopyMem(store->Buffer, copy.Get(), store->Size);
  return status;
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* Configuration,
                              EFI_STRING* Progress) {
  FORM_SET_TEST_CALL* call = RecordCall(FormSetTestRouteConfig, Configuration);
  EFI_STATUS status;
  if (This != &mFormSetConfigAccess || Configuration == nullptr || Progress == nullptr) {
    status = EFI_INVALID_PARAMETER;
  } else {
    *Progress = const_cast<EFI_STRING>(Configuration);
    // Progress already points at the start of the string, so a failure before the conversion, such
    // as an unknown store, reports that nothing was consumed.
    status = RouteOne(Configuration, Progress);
  }
  if (call != nullptr) call->Status = status;
  return status;
}

// PlatformLang becomes "de-DE" unless it is that already, then "en-US". The variable keeps
// the attributes it has.
EFI_STATUS SwitchLanguage() {
  static constexpr CHAR8 german[] = "de-DE";
  static constexpr CHAR8 english[] = "en-US";
  CHAR8 current[16] = {};
  // One byte is held back so that the text always ends in a zero. A value too long for the buffer
  // makes the read fail, which counts as not German.
  UINTN size = sizeof(current) - 1;
  // These apply when the variable does not exist yet; a successful read replaces them with the
  // variable's own attributes.
  UINT32 attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  const EFI_STATUS found = gRT->GetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE, &attributes, &size, current);
  // All 6 bytes are compared, terminator included, so a longer tag that merely begins with "de-DE"
  // does not match. A value stored without its terminator does, because the buffer starts zeroed.
  const bool isGerman = !EFI_ERROR(found) && CompareMem(current, german, sizeof(german)) == 0;
  const CHAR8* next = isGerman ? english : german;
  // The size of the German tag serves for both, since each is five characters and a terminator.
  return gRT->SetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE, attributes, sizeof(german), const_cast<CHAR8*>(next));
}

// Only the CHANGING action has an effect, so the browser's other actions on the same question do
// not repeat it. ActionRequest is written for the submit question alone; otherwise the caller's
// value stands.
EFI_STATUS AnswerCallback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId,
                          EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action != EFI_BROWSER_ACTION_CHANGING) return EFI_SUCCESS;
  switch (QuestionId) {
    case kSwitchLanguage:
      return SwitchLanguage();
    case kSubmitExit:
      *ActionRequest = EFI_BROWSER_ACTION_REQUEST_SUBMIT;
      return EFI_SUCCESS;
    case kAddStatement:
      return UpdateDynamicFormSet();
    default:
      return EFI_SUCCESS;
  }
}

EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, EFI_BROWSER_ACTION Action,
                           EFI_QUESTION_ID QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE* Value,
                           EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  FORM_SET_TEST_CALL* call = RecordCall(FormSetTestCallback, nullptr);
  EFI_STATUS status;
  if (This != &mFormSetConfigAccess || ActionRequest == nullptr) {
    status = EFI_INVALID_PARAMETER;
  } else {
    status = AnswerCallback(Action, QuestionId, ActionRequest);
  }
  if (call != nullptr) {
    call->Status = status;
    call->Action = Action;
    call->QuestionId = QuestionId;
    call->Type = Type;
    if (Value != nullptr) call->Value = *Value;
    // Read after the question was handled, so that a submit request shows in the record. For other
    // questions this is the value the browser passed in.
    if (ActionRequest != nullptr) call->ActionRequest = *ActionRequest;
  }
  return status;
}

}  // namespace

// The entry points compare This with the address of this object, so a call made through a copy of
// the structure is refused.
constinit EFI_HII_CONFIG_ACCESS_PROTOCOL mFormSetConfigAccess = {ExtractConfig, RouteConfig, Callback};

VOID SetConfigAccessHandle(EFI_HANDLE DriverHandle) { mDriverHandle = DriverHandle; }
