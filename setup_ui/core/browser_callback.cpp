/*
 * Swaps two function pointers inside the platform's form browser protocol and answers callback
 * requests from the setup session's storage buffers. A request first picks a store, by GUID and
 * name or by the form set on top of the navigation stack. A read then converts the store's buffer
 * to a configuration string, and a write converts a string back into the buffer. The saved
 * pointers mean something only while mBrowserOverridden is set, so they are written back only
 * after a successful switch on.
 */
#include "setup_ui/core/browser_callback.h"

#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/hii_protocols.h"
#include "lib/list.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/storage_request.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/widgets/form_navigation.h"

namespace {

EFI_SEND_FORM2 mSavedSendForm = nullptr;
EFI_BROWSER_CALLBACK2 mSavedBrowserCallback = nullptr;

// While the override is on, callers that go through the protocol's SendForm get an error instead
// of a form.
EFI_STATUS EFIAPI RefuseSendForm(const EFI_FORM_BROWSER2_PROTOCOL*, EFI_HII_HANDLE*, UINTN, const EFI_GUID*,
                                 EFI_FORM_ID, const EFI_SCREEN_DESCRIPTOR*, EFI_BROWSER_ACTION_REQUEST*) {
  return EFI_UNSUPPORTED;
}

// The form set at the top of the navigation stack, or NULL.
const UI_FORM_SET* FormSetOnScreen() {
  // The depth counts from one, so the top entry is at depth - 1; the range check keeps the index
  // inside the stack.
  if (mNavDepth == 0 || mNavDepth > UI_NAV_MAX_DEPTH) return nullptr;
  return UiFindFormSet(&mNavStack[mNavDepth].FormSetGuid);
}

// A link matches only when both the HII handle and the form set GUID agree. With no form set
// nothing matches, which leaves only global stores to be found by name.
BOOLEAN UsedBy(const UI_STORAGE* Storage, const UI_FORM_SET* FormSet) {
  if (FormSet == nullptr) return FALSE;
  for (LIST_ENTRY* node = GetFirstNode(&Storage->Links); !IsNull(&Storage->Links, node);
       node = GetNextNode(&Storage->Links, node)) {
    const UI_STORAGE_LINK* link = ContainerOf(node, &UI_STORAGE_LINK::Link);
    if (link->HiiHandle == FormSet->HiiHandle && CompareGuid(&link->FormSetGuid, &FormSet->Guid)) return TRUE;
  }
  return FALSE;
}

// The configuration body of a BlockToConfig result: what follows the header's PATH element
// and the '&' after it.
const CHAR16* ConfigBody(const CHAR16* Config) {
  // For "GUID=1&NAME=2&PATH=3&OFFSET=0" the result is "OFFSET=0". Without PATH the whole string is
  // returned, and with nothing after PATH an empty one. The result points into Config and lives no
  // longer than it does.
  const CHAR16* path = StrStr(Config, u"PATH=");
  if (path == nullptr) return Config;
  for (const CHAR16* at = path; *at != 0; ++at) {
    if (*at == u'&') return at + 1;
  }
  return path + StrLen(path);
}

EFI_STATUS Retrieve(const UI_STORAGE* Storage, UINTN* ResultsDataSize, EFI_STRING ResultsData) {
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_READY;
  // A store without a driver has no request of its own; one is built for the conversion.
  PoolPtr<CHAR16> ownRequest(Storage->ConfigRequest == nullptr ? UiBuildStorageRequest(Storage->ConfigHdr, Storage->Size)
                                                               : nullptr);
  // Either the store's own request, which is only borrowed, or the built one, which ownRequest
  // frees on return.
  const CHAR16* request = Storage->ConfigRequest != nullptr ? Storage->ConfigRequest : ownRequest.Get();
  if (request == nullptr) return EFI_OUT_OF_RESOURCES;
  PoolPtr<CHAR16> config;
  EFI_STRING progress = nullptr;
  const EFI_STATUS status =
      routing->BlockToConfig(routing, request, Storage->Buffer, Storage->Size, config.OutParam(), &progress);
  if (EFI_ERROR(status)) return status;
  if (!config) return EFI_NOT_FOUND;
  const CHAR16* body = ConfigBody(config.Get());
  const UINTN needed = StrSize(body);
  // The offered size is read before the needed one overwrites it. Sizes are in bytes with the
  // terminator, so a body of three characters needs 8; a caller with too little room learns this
  // from the same variable and can ask again.
  const UINTN offered = *ResultsDataSize;
  *ResultsDataSize = needed;
  if (offered < needed) return EFI_BUFFER_TOO_SMALL;
  CopyMem(ResultsData, body, needed);
  return EFI_SUCCESS;
}

EFI_STATUS Apply(UI_STORAGE* Storage, const CHAR16* ResultsData) {
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_READY;
  if (Storage->ConfigHdr == nullptr) return EFI_NOT_FOUND;
  // ResultsData carries only the body, as Retrieve hands it out, so the store's header is put back
  // in front before the conversion.
  PoolPtr<CHAR16> config(CatSPrint(nullptr, u"%s&%s", Storage->ConfigHdr, ResultsData));
  if (!config) return EFI_OUT_OF_RESOURCES;
  // ConfigToBlock writes to its size argument, so it gets a copy and the store's own size stays as
  // it is.
  UINTN size = Storage->Size;
  EFI_STRING progress = nullptr;
  return routing->ConfigToBlock(routing, config.Get(), Storage->Buffer, &size, &progress);
}

}  // namespace

// VariableName must not be NULL when VariableGuid is given, because it goes straight into StrCmp;
// UiBrowserCallback checks the pair before calling.
UI_STORAGE* UiFindBrowserStorage(const EFI_GUID* VariableGuid, const CHAR16* VariableName) {
  const UI_FORM_SET* onScreen = FormSetOnScreen();
  for (LIST_ENTRY* node = GetFirstNode(&mStorageList); !IsNull(&mStorageList, node);
       node = GetNextNode(&mStorageList, node)) {
    UI_STORAGE* storage = ContainerOf(node, &UI_STORAGE::Link);
    if (VariableGuid != nullptr) {
      if (CompareGuid(&storage->Guid, VariableGuid) && storage->Name != nullptr &&
          StrCmp(storage->Name, VariableName) == 0 && (storage->Global || UsedBy(storage, onScreen)))
        return storage;
    } else if (UsedBy(storage, onScreen)) {
      return storage;
    }
  }
  return nullptr;
}

EFI_STATUS EFIAPI UiBrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL* /*This*/, UINTN* ResultsDataSize,
                                    EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID* VariableGuid,
                                    const CHAR16* VariableName) {
  // GUID and name must come together or not at all. The size pointer is required for writes too,
  // although Apply does not use it.
  if (ResultsDataSize == nullptr || ResultsData == nullptr || (VariableGuid == nullptr) != (VariableName == nullptr))
    return EFI_INVALID_PARAMETER;
  UI_STORAGE* storage = UiFindBrowserStorage(VariableGuid, VariableName);
  // A store of no bytes has nothing to exchange.
  if (storage == nullptr || storage->Buffer == nullptr) return EFI_NOT_FOUND;
  return RetrieveData ? Retrieve(storage, ResultsDataSize, ResultsData) : Apply(storage, ResultsData);
}

EFI_STATUS UiSwitchBrowserOverride(BOOLEAN On) {
  if (!On && !mBrowserOverridden) return EFI_UNSUPPORTED;
  VOID* interface = nullptr;
  const EFI_STATUS status = gBS->LocateProtocol(&EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  auto* browser = static_cast<EFI_FORM_BROWSER2_PROTOCOL*>(interface);
  if (On) {
    // Saving a second time would store the replacements as if they were the browser's own
    // functions, and those could then not be restored.
    if (mBrowserOverridden) return EFI_SUCCESS;
    mSavedSendForm = browser->SendForm;
    mSavedBrowserCallback = browser->BrowserCallback;
    browser->SendForm = RefuseSendForm;
    browser->BrowserCallback = UiBrowserCallback;
    mBrowserOverridden = TRUE;
  } else {
    browser->SendForm = mSavedSendForm;
    browser->BrowserCallback = mSavedBrowserCallback;
    mBrowserOverridden = FALSE;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiToggleBrowserOverride() {
  // The wish is kept apart from the state in force: it changes even when the switch returns an
  // error.
  mBrowserOverrideWanted = !mBrowserOverrideWanted;
  return UiSwitchBrowserOverride(mBrowserOverrideWanted);
}
