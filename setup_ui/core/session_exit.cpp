/*
 * Asks the user whether changed settings are to be kept and, on yes, hands the buffered stores
 * back to the drivers that own them. Both questions go through the dialog table and share one
 * submit routine, which turns each store's buffer into a configuration string and routes it. Named
 * events then tell the rest of the system that settings were saved or discarded.
 */
#include "setup_ui/core/session_exit.h"

#include "lib/cxx.h"
#include "lib/events.h"
#include "lib/hii_protocols.h"
#include "lib/list.h"
#include "lib/pool.h"
#include "setup_ui/core/main_loop.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session_strings.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/core/ui_state.h"
#include "velk/setup_ui_events.h"

namespace {

constexpr UINT64 kAnswerNo = 0;
constexpr UINT64 kAnswerYes = 1;

UI_CHOICE Button(UI_SESSION_TEXT Label, UINT64 Value) {
  return UI_CHOICE{const_cast<CHAR16*>(UiSessionText(Label)), Value};
}

// Asks through the dialog table's full choice: vertical buttons, not centred, no keys,
// countdown or back button. UI_CHOICE_NONE when the dialog fails.
UINT64 Ask(const CHAR16* Title, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons, UINT16 Default) {
  UINT64 result = UI_CHOICE_NONE;
  // A missing dialog and a failed one both give UI_CHOICE_NONE, so neither can be taken for a yes
  // or a no.
  if (mDialogProtocol.AskChoiceFull == nullptr ||
      EFI_ERROR(mDialogProtocol.AskChoiceFull(Title, nullptr, Lines, Buttons, nullptr, TRUE, FALSE, Default, &result,
                                              FALSE, 0, FALSE)))
    return UI_CHOICE_NONE;
  return result;
}

VOID SubmitStorage(EFI_HII_CONFIG_ROUTING_PROTOCOL* Routing, const UI_STORAGE* Storage) {
  // BlockToConfig allocates the string and PoolPtr releases it on every return path.
  PoolPtr<CHAR16> config;
  EFI_STRING progress = nullptr;
  if (EFI_ERROR(Routing->BlockToConfig(Routing, Storage->ConfigRequest, Storage->Buffer, Storage->Size,
                                       config.OutParam(), &progress)) ||
      !config)
    return;
  Storage->ConfigAccess->RouteConfig(Storage->ConfigAccess, config.Get(), &progress);
}

}  // namespace

VOID UiSubmitAllStorage() {
  // Once ready-to-boot has been seen nothing is routed and no saved event is signalled, though the
  // callers still return TRUE after a yes.
  if (mReadyToBootSeen) return;
  for (LIST_ENTRY* node = GetFirstNode(&mStorageList); !IsNull(&mStorageList, node);
       node = GetNextNode(&mStorageList, node)) {
    // The routing protocol is looked for again for each store, as it may go away.
    EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
    if (routing == nullptr) break;
    const UI_STORAGE* storage = ContainerOf(node, &UI_STORAGE::Link);
    // SubmitStorage calls RouteConfig without a test of its own and relies on this one.
    if (UiStorageMaySubmit(storage) && storage->ConfigAccess->RouteConfig != nullptr) SubmitStorage(routing, storage);
  }
  // Signalled once after the walk, not once per store.
  SignalNamedEvent(&SETUP_SAVED_EVENT_GUID);
}

BOOLEAN EFIAPI UiConfirmSaveChanges() {
  UI_CHOICE yes = Button(UiTextYes, kAnswerYes);
  UI_CHOICE no = Button(UiTextNo, kAnswerNo);
  UI_CHOICE* buttons[] = {&yes, &no, nullptr};
  if (Ask(UiSessionText(UiTextSaveQuestion), nullptr, buttons, 1) != kAnswerYes) return FALSE;
  UiSubmitAllStorage();
  return TRUE;
}

BOOLEAN EFIAPI UiConfirmExit() {
  // Refreshing stays off while the question is on screen. It is turned on again only when the user
  // stays in setup; both paths that leave return with it off.
  mRefreshAllowed = FALSE;
  UI_TEXT_LINE question = {0, 0, const_cast<CHAR16*>(UiSessionText(UiTextSaveQuestion))};
  CHAR16 blank[] = u" ";
  UI_TEXT_LINE spacer = {0, 0, blank};
  // The dialog gets no counts: the null entry ends this list, as it does the button list.
  UI_TEXT_LINE* lines[] = {&question, &spacer, nullptr};
  UI_CHOICE yes = Button(UiTextYes, kAnswerYes);
  UI_CHOICE no = Button(UiTextNo, kAnswerNo);
  // Cancel carries the same value as a failed dialog, so both end in the last branch and setup
  // goes on.
  UI_CHOICE cancel = Button(UiTextCancel, UI_CHOICE_NONE);
  UI_CHOICE* buttons[] = {&yes, &no, &cancel, nullptr};
  const UINT64 answer = Ask(UiSessionText(UiTextExitTitle), lines, buttons, 2);
  if (answer == kAnswerYes) {
    UiSubmitAllStorage();
    return TRUE;
  }
  // Nothing has to be undone on no: the stores are simply not routed, and the event announces it.
  if (answer == kAnswerNo) {
    SignalNamedEvent(&SETUP_DISCARDED_EVENT_GUID);
    return TRUE;
  }
  // The question was composed in the back buffer: the session's screen is put back whole.
  UiRepaintSession();
  mRefreshAllowed = TRUE;
  return FALSE;
}
