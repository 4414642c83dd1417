// The screen and input of the in-place value editors: the dimmed backdrop with the edited
// statement and its hint line, the key-and-pointer input loop, and the driver's messages.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/ui_strings.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"
#include "uefi/protocol/absolute_pointer.h"
#include "uefi/protocol/simple_pointer.h"
#include "velk/setup_string_provider.h"

namespace {

// Runs the screen and input side of an in-place edit. UiOpenEditScreen freezes the back buffer
// into a dimmed backdrop, and each redraw rebuilds the frame from it, adds the selected statement
// and its hint, and presents the result. UiReadValueInput hands the editor one key or pointer
// event at a time, and the editor calls UiConsumePointer once it has used a pointer event. Both
// the screen and the input have a close call that releases what opening them acquired.
constexpr UINT32 kHintGapAbove = 3;
constexpr UINT8 kDimByte = 0x80;
constexpr UINT64 kPointerPollInterval = 200000;  // 20 ms, in 100 ns units
constexpr EFI_STRING_ID kOkString = 6;

// The hint text of the setup string provider at HintOffset of its record, or NULL.
CHAR16* HintText(UINT16 HintOffset) {
  // Located at every redraw: the provider may come and go while the editor is not open.
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&SETUP_STRING_PROVIDER_PROTOCOL_GUID, nullptr, &interface))) return nullptr;
  auto* provider = static_cast<const SETUP_STRING_PROVIDER_PROTOCOL*>(interface);
  // The whole two-byte id must lie inside the record: offset 38 needs a record of at least 40
  // bytes.
  if (provider == nullptr || HintOffset + sizeof(EFI_STRING_ID) > sizeof(*provider)) return nullptr;
  EFI_STRING_ID id = 0;
  CopyMem(&id, reinterpret_cast<const UINT8*>(provider) + HintOffset, sizeof(id));
  // An id of 0 means there is no hint. DrawHint frees the returned string.
  return id != 0 ? HiiGetString(provider->Strings, id, nullptr) : nullptr;
}

// Draws the hint strip into Frame next to the statement whose selected image is at Top.
VOID DrawHint(UI_BITMAP* Frame, const UI_BITMAP* Selected, UINT32 Column, UINT32 Top, UINT16 HintOffset) {
  UI_TEXT hint = {};
  hint.Text = HintText(HintOffset);
  if (hint.Text == nullptr) return;
  const UI_STATE_COLOURS colours = UiStateColours(UiStateSelected);
  UI_BITMAP strip = {};
  if (!EFI_ERROR(UiRenderText(&hint, &colours.Foreground, &colours.Background, nullptr, FALSE, UI_TEXT_FACTOR)) &&
      !EFI_ERROR(UiAllocateFilledBitmap(&strip, hint.Image.Height, Selected->Width, UiPixelValue(colours.Background)))) {
    UiBlendBitmap(&strip, &hint.Image, 0, 0);
    UINT32 row = Top + Selected->Height;
    // The strip goes below the statement unless it would leave the frame. In a frame 600 high, a
    // statement at 560 that is 30 high puts a 20-row strip at 590, which ends at 610, so it moves
    // to 560 - 20 - 3 = 537. Without room above either, it goes to row 0, which also keeps the
    // unsigned subtraction from wrapping.
    if (row + strip.Height > Frame->Height) row = Top > strip.Height + kHintGapAbove ? Top - strip.Height - kHintGapAbove : 0;
    UiCopyBitmap(Frame, &strip, row, Column);
  }
  // Failed drawing ends up here too, so the strip, the rendered text and the string are released
  // on both paths.
  UiFreeBitmap(&strip);
  UiResetText(&hint);
  FreePool(hint.Text);
}

BOOLEAN AnyPointerDevice() {
  const EFI_GUID* const protocols[] = {&EFI_SIMPLE_POINTER_PROTOCOL_GUID, &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID};
  for (const EFI_GUID* protocol : protocols) {
    UINTN count = 0;
    EFI_HANDLE* handles = nullptr;
    // Only the number of handles matters, so the list is freed at once.
    if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, protocol, nullptr, &count, &handles))) FreePool(handles);
    if (count != 0) return TRUE;
  }
  return FALSE;
}

}  // namespace

EFI_STATUS UiOpenEditScreen(UI_EDIT_SCREEN* Screen) {
  *Screen = {};
  // Screen has been cleared before this test, so a caller that gets EFI_NOT_READY holds empty
  // bitmaps, which the frame functions ignore.
  if (mTextMode || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return EFI_NOT_READY;
  const UI_BITMAP& back = mScreen->BackBuffer;
  UI_BITMAP greyed = {};
  if (EFI_ERROR(UiAllocateBitmap(&Screen->Backdrop, back.Height, back.Width)) ||
      EFI_ERROR(UiAllocateBitmap(&Screen->Frame, back.Height, back.Width))) {
    // One of the two bitmaps may already exist at this point, so the close call has to cope with a
    // half-open screen.
    UiCloseEditScreen(Screen);
    return EFI_OUT_OF_RESOURCES;
  }
  UiCopyBitmap(&Screen->Backdrop, &back, 0, 0);
  const UINTN count = UINTN{back.Width} * back.Height;
  // The Reserved byte is set to the same value in each pixel before UiMakeGreyed reads the copy,
  // whatever the back buffer held there.
  for (UINTN i = 0; i < count; ++i) Screen->Backdrop.Pixels[i].Reserved = 0xFF;
  const EFI_STATUS status = UiMakeGreyed(&Screen->Backdrop, &greyed);
  // The backdrop serves as the source of the greyed picture first and is flattened to one grey
  // only afterwards; in the other order the screen contents would be lost. If greying failed, the
  // editor still opens, on the plain grey.
  SetMem(Screen->Backdrop.Pixels, count * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL), kDimByte);
  if (!EFI_ERROR(status)) UiBlendBitmap(&Screen->Backdrop, &greyed, 0, 0);
  UiFreeBitmap(&greyed);
  return EFI_SUCCESS;
}

VOID UiCloseEditScreen(UI_EDIT_SCREEN* Screen) {
  UiFreeBitmap(&Screen->Backdrop);
  UiFreeBitmap(&Screen->Frame);
}

BOOLEAN mValueEditorPointerUsed = FALSE;

VOID UiShowEditFrame(UI_EDIT_SCREEN* Screen, UI_STATEMENT* Statement, UINT16 HintOffset) {
  UiComposeEditFrame(Screen, Statement, HintOffset);
  UiPresentEditFrame(Screen);
}

VOID UiPresentEditFrame(UI_EDIT_SCREEN* Screen) {
  UI_BITMAP* frame = &Screen->Frame;
  if (frame->Pixels != nullptr) UiPresent(TRUE, frame->Pixels, 0, 0, 0, 0, frame->Width, frame->Height, 0);
}

VOID UiComposeEditFrame(UI_EDIT_SCREEN* Screen, UI_STATEMENT* Statement, UINT16 HintOffset) {
  UI_BITMAP* frame = &Screen->Frame;
  if (frame->Pixels == nullptr) return;
  // Starting from the backdrop wipes the previous redraw; otherwise the blended images and old
  // hints would pile up in the frame.
  UiCopyBitmap(frame, &Screen->Backdrop, 0, 0);
  UINT32 column = 0;
  UINT32 top = 0;
  UiStatementScreenPoint(Statement, 0, 0, &column, &top);
  // The statement must have its selected image rendered before this, as the hint strip takes its
  // width and position from it as well.
  UiBlendBitmap(frame, &Statement->SelectedImage, top, column);
  DrawHint(frame, &Statement->SelectedImage, column, top, HintOffset);
}

VOID UiOpenValueInput(UI_VALUE_INPUT* Input) {
  *Input = {};
  Input->Pointer = UiPointerState();
  if (mTextMode || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr || !AnyPointerDevice()) return;
  UiResetPointer();
  if (EFI_ERROR(gBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Input->Timer)) ||
      EFI_ERROR(gBS->SetTimer(Input->Timer, TimerPeriodic, kPointerPollInterval))) {
    if (Input->Timer != nullptr) gBS->CloseEvent(Input->Timer);
    Input->Timer = nullptr;
  }
}

VOID UiCloseValueInput(UI_VALUE_INPUT* Input) {
  // A null Timer means that no pointer input was opened, or that it is closed already, so a second
  // call does nothing.
  if (Input->Timer == nullptr) return;
  gBS->CloseEvent(Input->Timer);
  Input->Timer = nullptr;
  UiResetPointer();
}

UI_VALUE_EVENT UiReadValueInput(UI_VALUE_INPUT* Input, EFI_INPUT_KEY* Key, BOOLEAN Moves) {
  for (;;) {
    const EFI_STATUS status = gST->ConIn->ReadKeyStroke(gST->ConIn, Key);
    if (status == EFI_SUCCESS) return UiValueKey;
    if (status != EFI_NOT_READY) return UiValueEnd;
    UI_POINTER_STATE& pointer = *Input->Pointer;
    UI_BITMAP* picture = const_cast<UI_BITMAP*>(Input->Picture != nullptr ? Input->Picture : &mScreen->BackBuffer);
    if (Input->Timer != nullptr && UiPollPointer(&pointer, picture) == EFI_SUCCESS &&
        (Moves || pointer.PrimaryClick || pointer.SecondaryClick)) {
      return UiValuePointer;
    }
    EFI_EVENT events[2] = {gST->ConIn->WaitForKey, Input->Timer};
    UINTN index = 0;
    if (EFI_ERROR(gBS->WaitForEvent(Input->Timer != nullptr ? 2 : 1, events, &index))) return UiValueEnd;
  }
}

VOID UiPointerOver(UI_VALUE_INPUT* Input, const UI_BITMAP* Picture) {
  Input->Picture = Picture != nullptr && Picture->Pixels != nullptr ? Picture : nullptr;
}

VOID UiConsumePointer(UI_VALUE_INPUT* Input) {
  UI_POINTER_STATE& pointer = *Input->Pointer;
  pointer.PrimaryDown = pointer.PrimaryClick = pointer.SecondaryDown = pointer.SecondaryClick = 0;
  mValueEditorPointerUsed = TRUE;
}

VOID UiShowMessage(const CHAR16* Text) {
  if (mDialogProtocol.AskChoice == nullptr) return;
  CHAR16* ok = HiiGetString(UiStringPackageHandle(), kOkString, nullptr);
  // A writable local array takes the place of a missing string. Only the string from HII is passed
  // to FreePool at the end.
  CHAR16 fallback[] = u"OK";
  UI_TEXT_LINE line = {0, 0, const_cast<CHAR16*>(Text)};
  // Both lists end with a null pointer in place of a count.
  UI_TEXT_LINE* lines[] = {&line, nullptr};
  UI_CHOICE button = {ok != nullptr ? ok : fallback, 0};
  UI_CHOICE* buttons[] = {&button, nullptr};
  UINT64 result = 0;
  mDialogProtocol.AskChoice(nullptr, nullptr, lines, buttons, FALSE, 0, &result, FALSE, 0);
  FreePool(ok);
}
