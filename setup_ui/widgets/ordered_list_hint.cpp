// The hint line of the ordered-list editor: a text of the setup string provider in the
// selected colours, on a strip under the list (or above it when it would leave the screen).
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/variables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/ordered_list.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "uefi/protocol/pcd.h"
#include "velk/setup_string_provider.h"

namespace {

// Namespace of the factory-data variables.
constexpr EFI_GUID kFactoryDataGuid = {0x20ab3eb1, 0x3c8f, 0x4a4c, {0xb8, 0x7e, 0x37, 0x24, 0x26, 0x06, 0x6d, 0x97}};
constexpr UINTN kAlternateInputFlag = 19;  // byte of "FactoryConfigFlags"
constexpr UINTN kAlternateInputPcd = 542;
constexpr UINT32 kGapAbove = 3;

// The back-buffer pixels under the hint shown now, put back before the next hint.
UI_BITMAP mUnderHint = {};
UINT32 mUnderHintRow = 0;
UINT32 mUnderHintColumn = 0;

constinit ProtocolCache mPcdProtocol = {&PCD_PROTOCOL_GUID};

// Platforms with the alternate input have hints of their own.
BOOLEAN AlternateInput() {
  VOID* flags = nullptr;
  UINTN size = 0;
  BOOLEAN set = FALSE;
  if (!EFI_ERROR(GetVariable2(u"FactoryConfigFlags", &kFactoryDataGuid, &flags, &size)) && size > kAlternateInputFlag) {
    set = static_cast<const UINT8*>(flags)[kAlternateInputFlag] != 0;
  }
  FreePool(flags);
  if (!set) return FALSE;
  auto* pcd = LocateCached<PCD_PROTOCOL>(mPcdProtocol);
  return pcd != nullptr && pcd->GetBool(kAlternateInputPcd);
}

}  // namespace

VOID UiClearOrderHint() {
  if (mUnderHint.Pixels == nullptr) return;
  if (mScreen != nullptr) {
    UiCopyBitmap(&mScreen->BackBuffer, &mUnderHint, mUnderHintRow, mUnderHintColumn);
    UiPresentScreen(TRUE);
  }
  UiFreeBitmap(&mUnderHint);
}

VOID UiDrawOrderHint(UI_ORDERED_LIST* List, BOOLEAN MoveMode) {
  UiClearOrderHint();
  if (mTextMode || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return;
  // Located at each hint, not kept: the provider's record may go with its handle.
  SETUP_STRING_PROVIDER_PROTOCOL* provider = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&SETUP_STRING_PROVIDER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&provider))) ||
      provider == nullptr)
    return;
  const BOOLEAN alternate = AlternateInput();
  const EFI_STRING_ID id = MoveMode ? (alternate ? provider->OrderMoveHintAlt : provider->OrderMoveHint)
                                    : (alternate ? provider->OrderBrowseHintAlt : provider->OrderBrowseHint);
  UI_TEXT hint = {};
  hint.Text = id != 0 ? HiiGetString(provider->Strings, id, nullptr) : nullptr;
  if (hint.Text == nullptr) return;
  const UI_BITMAP& selected = List->Header.SelectedImage;
  const UI_STATE_COLOURS colours = UiStateColours(UiStateSelected);
  UI_BITMAP strip = {};
  if (!EFI_ERROR(UiRenderText(&hint, &colours.Foreground, &colours.Background, nullptr, FALSE, UI_TEXT_FACTOR)) &&
      !EFI_ERROR(UiAllocateFilledBitmap(&strip, hint.Image.Height, selected.Width, UiPixelValue(colours.Background)))) {
    UiBlendBitmap(&strip, &hint.Image, 0, 0);
    UINT32 column = 0;
    UINT32 top = 0;
    UiStatementScreenPoint(&List->Header, 0, 0, &column, &top);
    UINT32 row = top + selected.Height;
    if (row + strip.Height > mScreen->BackBuffer.Height)
      row = top > strip.Height + kGapAbove ? top - strip.Height - kGapAbove : 0;
    if (!EFI_ERROR(UiAllocateBitmap(&mUnderHint, strip.Height, strip.Width))) {
      UiGrabRegion(&mUnderHint, &mScreen->BackBuffer, row, column);
      mUnderHintRow = row;
      mUnderHintColumn = column;
    }
    UiCopyBitmap(&mScreen->BackBuffer, &strip, row, column);
    UiPresentScreen(TRUE);
  }
  UiFreeBitmap(&strip);
  UiResetText(&hint);
  FreePool(hint.Text);
}
