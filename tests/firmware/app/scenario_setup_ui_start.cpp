// Scenario "setup_ui_start": SetupUiDxe.efi loaded in real firmware installs its five
// protocols on five new handles in order, and its string package list is in the
// firmware's own HII database, where the firmware's HII string protocol serves it; the
// load draws nothing.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/graphics_output.h"
#include "uefi/protocol/hii_string.h"
#include "velk/setup_ui_dialog.h"
#include "velk/setup_ui_mode.h"
#include "velk/setup_ui_session.h"

namespace {

// Name is used only in the log lines; the handle lookup goes by Guid.
struct INSTALLED_PROTOCOL {
  const EFI_GUID* Guid;
  const CHAR8* Name;
};

// In the order the driver installs them.
constexpr INSTALLED_PROTOCOL kProtocols[] = {
    {&SETUP_UI_LAUNCH_PROTOCOL_GUID, "launch"}, {&SETUP_UI_EXIT_PROTOCOL_GUID, "exit"},
    {&SETUP_UI_DIALOG_PROTOCOL_GUID, "dialog"}, {&SETUP_UI_MENU_PROTOCOL_GUID, "menu"},
    {&SETUP_UI_MODE_PROTOCOL_GUID, "mode"},
};
// Sizes the array of seen handles and enters the handle-count check, so adding a table row adjusts
// both.
constexpr UINTN kProtocolCount = sizeof kProtocols / sizeof kProtocols[0];

// Peers ask for the UI's strings by these fixed ids.
constexpr EFI_STRING_ID kMinimumValueStringId = 7;

// Position of Handle in the firmware's handle database, which lists handles in the order
// they were created; kNotFound when absent.
constexpr UINTN kNotFound = ~UINTN(0);
UINTN HandlePosition(const PoolPtr<EFI_HANDLE>& All, UINTN Count, EFI_HANDLE Handle) {
  // A linear search, so a handle's index is its age rank within this one listing; positions from
  // two listings cannot be compared.
  for (UINTN i = 0; i < Count; ++i)
    if (All[i] == Handle) return i;
  return kNotFound;
}

// Lists the whole handle database once, then looks up each protocol's handle in that same listing.
// The table order of kProtocols is therefore what the increasing positions are tested against.
void CheckProtocolHandles(CheckList& Check) {
  PoolPtr<EFI_HANDLE> all;
  UINTN allCount = 0;
  if (!Check(!EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &allCount, all.OutParam())),
             "handle database is listed"))
    return;
  // Not a real position: the first protocol skips the comparison, because position 0 would not be
  // greater than it.
  UINTN previous = 0;
  EFI_HANDLE seen[kProtocolCount] = {};
  for (UINTN i = 0; i < kProtocolCount; ++i) {
    PoolPtr<EFI_HANDLE> handles;
    UINTN count = 0;
    const EFI_STATUS status =
        gBS->LocateHandleBuffer(ByProtocol, kProtocols[i].Guid, nullptr, &count, handles.OutParam());
    HarnessLog("%a protocol: %r, %d handle(s)", kProtocols[i].Name, status, static_cast<int>(count));
    // Returning here keeps handles[0] from being read after a failed lookup, which leaves no array
    // behind.
    if (!Check(!EFI_ERROR(status) && count == 1, "protocol is installed on exactly one handle")) return;
    seen[i] = handles[0];
    bool ownHandle = true;
    // Compares with the handles of earlier rows only; for the first row the loop does not run and
    // the result stays true.
    for (UINTN j = 0; j < i; ++j) ownHandle = ownHandle && seen[j] != seen[i];
    Check(ownHandle, "the protocol has a handle of its own");
    const UINTN position = HandlePosition(all, allCount, seen[i]);
    // Positions must strictly rise: 90, 91, 92 passes, while 90, 92, 91 fails at the third.
    // kNotFound needs its own test because, as the largest UINTN, it would pass as greater than
    // any earlier position.
    Check(position != kNotFound && (i == 0 || position > previous), "handles were created in installation order");
    previous = position;
  }
}

void CheckString(CheckList& Check, EFI_HII_STRING_PROTOCOL* Strings, EFI_HII_HANDLE List, const CHAR8* Language,
                 const CHAR16* Expected) {
  // Zeroed so that the log line prints an empty string when GetString fails without writing.
  CHAR16 text[64] = {};
  // In bytes, not characters: 64 CHAR16 make 128, terminator included.
  UINTN size = sizeof text;
  const EFI_STATUS status = Strings->GetString(Strings, Language, List, kMinimumValueStringId, text, &size, nullptr);
  HarnessLog("string %d in %a: %r \"%s\"", kMinimumValueStringId, Language, status, text);
  Check(!EFI_ERROR(status) && StrCmp(text, Expected) == 0, "firmware's HII string protocol returns the text");
}

void CheckStringPackage(CheckList& Check) {
  // The array is read up to its closing null handle, so a null second entry means exactly one
  // list. The pointer is tested before it is indexed, and PoolPtr frees the array.
  PoolPtr<EFI_HII_HANDLE> lists(HiiGetHiiHandles(&SETUP_UI_PACKAGE_LIST_GUID));
  if (!Check(lists && lists[0] != nullptr && lists[1] == nullptr,
             "one package list named SETUP_UI_PACKAGE_LIST_GUID in the firmware's HII database"))
    return;
  VOID* found = nullptr;
  if (!Check(!EFI_ERROR(gBS->LocateProtocol(&EFI_HII_STRING_PROTOCOL_GUID, nullptr, &found)),
             "firmware's HII string protocol is located"))
    return;
  auto* strings = static_cast<EFI_HII_STRING_PROTOCOL*>(found);
  CheckString(Check, strings, lists[0], "en-US", u"Minimum Value = ");
  CheckString(Check, strings, lists[0], "fr-FR", u"Valeur minimale = ");
}

// Gives 0 when the listing fails. Should both counts fail, the scenario compares 0 with 0 + 1 + 5
// and its check still fails.
UINTN HandleCount() {
  PoolPtr<EFI_HANDLE> all;
  UINTN count = 0;
  return EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, all.OutParam())) ? 0 : count;
}

// A checksum of the whole screen as GOP reads it back; 0 when it cannot be read.
UINT64 ScreenChecksum() {
  VOID* found = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &found))) return 0;
  auto* gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(found);
  const UINTN width = gop->Mode->Info->HorizontalResolution, height = gop->Mode->Info->VerticalResolution;
  // One element per pixel, so 1024 x 768 takes 786,432 of them. The transfer's last argument, a
  // delta of 0, means rows are packed at exactly this width.
  auto pixels = PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>::AllocateZeroed(width * height);
  if (!pixels || EFI_ERROR(gop->Blt(gop, pixels.Get(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, width, height, 0)))
    return 0;
  UINT64 sum = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const UINT8*>(pixels.Get());
  // Each byte is mixed in before the multiplication, so the order of bytes matters and a moved
  // pixel changes the sum, not just a new colour. Overflow simply wraps in UINT64.
  for (UINTN i = 0; i < width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL); ++i)
    sum = (sum ^ bytes[i]) * 1099511628211ull;
  return sum;
}

}  // namespace

// Both baselines are taken before LoadImage, so the image's own handle and anything drawn while
// loading count as changes. The protocol and string checks come last, since they need the started
// driver.
void RunSetupUiStartScenario(CheckList& Check) {
  const UINTN handlesBefore = HandleCount();
  const UINT64 screenBefore = ScreenChecksum();
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = LoadDriverFromOwnVolume(u"\\velk\\SetupUiDxe.efi", &image);
  HarnessLog("LoadImage: %r", status);
  if (!Check(!EFI_ERROR(status), "SetupUiDxe loads")) return;
  status = StartDriver(image);
  HarnessLog("StartImage: %r", status);
  if (!Check(status == EFI_SUCCESS, "SetupUiDxe's entry returns success")) return;
  const UINTN handlesAfter = HandleCount();
  HarnessLog("handles: %d before, %d after", static_cast<int>(handlesBefore), static_cast<int>(handlesAfter));
  // With 100 handles before, exactly 106 are expected; a stray extra handle fails as well as a
  // missing one.
  Check(handlesAfter == handlesBefore + 1 + kProtocolCount, "the image's handle and five protocol handles are new");
  // ScreenChecksum gives 0 on failure, so without the first test two failed reads would pass as an
  // unchanged screen.
  Check(screenBefore != 0 && ScreenChecksum() == screenBefore, "loading the driver draws nothing");
  CheckProtocolHandles(Check);
  CheckStringPackage(Check);
}
