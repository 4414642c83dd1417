// ORDERED_LIST: building the items from the options that follow the question, keeping
// their order in step with the store, and drawing the list with a window of ten positions.
#include "setup_ui/widgets/ordered_list.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/statement_classes.h"
#include "uefi/ifr.h"

namespace {

// Shows a question whose answer is an order of options and moves that order to and from the store.
// CreateOrderedList reads the options straight from the opcodes behind the question; from then on
// Order maps each position to an index in Options, which is filled in opcode order. RenderList
// first lets FollowStore take over a changed store, then draws a text line or an image, and
// finally writes the order back with UiOrderWriteStorage. SavedSequence holds the bytes to compare
// with, which is how outside changes are told from the list's own writes.
constexpr UINT8 kEndOfOptions = 0x10;
constexpr UINT32 kItemGap = 5;
constexpr UINT32 kTopRow = UI_ORDERED_LIST_TOP_ROW;
constexpr UINT32 kExtraRows = 17;
constexpr UINT32 kItemColumn = 40;
constexpr UINT32 kHitMargin = 12;  // rows left out of the hit area at the bottom

// Counts and, with Items, fills the options after the question up to the end of its list.
UINT32 CollectOptions(const UINT8* Opcode, UI_ORDERED_ITEM* Items) {
  UINT32 count = 0;
  // Starts behind the question's own opcode and steps by the length in the second byte. Other
  // opcodes between the options are passed over, not evaluated.
  for (const UINT8* at = Opcode + (Opcode[1] & EFI_IFR_LENGTH_MASK);; at += at[1] & EFI_IFR_LENGTH_MASK) {
    // A zero length would keep the walk on the same opcode for ever.
    if (at[0] == kEndOfOptions || at[0] == UI_OP_END_FORM || (at[1] & EFI_IFR_LENGTH_MASK) == 0) break;
    const UINT8 length = at[1] & EFI_IFR_LENGTH_MASK;
    // An option needs at least one value byte. The filter is the same with and without Items, so
    // the count from the first call fits the array filled by the second.
    if (at[0] != EFI_IFR_ONE_OF_OPTION_OP || length < offsetof(EFI_IFR_ONE_OF_OPTION, Value) + 1) continue;
    const auto* option = reinterpret_cast<const EFI_IFR_ONE_OF_OPTION*>(at);
    if (Items != nullptr) {
      UI_ORDERED_ITEM& item = Items[count];
      item.Text.StringId = option->Option;
      item.Flags = option->Flags;
      // Points into the opcodes instead of copying them, so they must outlive the list.
      item.ValueBytes = at + offsetof(EFI_IFR_ONE_OF_OPTION, Value);
      const UINTN available = length - offsetof(EFI_IFR_ONE_OF_OPTION, Value);
      item.ValueLength = static_cast<UINT8>(available);
      CopyMem(&item.Value, item.ValueBytes, available < sizeof(UINT64) ? available : sizeof(UINT64));
    }
    ++count;
  }
  return count;
}

UINTN SequenceSize(const UI_ORDERED_LIST* List) { return UINTN{List->OptionCount} * List->ElementWidth; }

// The stored sequence, found on first use; NULL when the store is missing or too small.
UINT8* StoredSequence(UI_ORDERED_LIST* List) {
  // Width 0 marks a list that cannot be stored, so no buffer is looked up. Only a success is
  // cached; after a failure the next call searches again.
  if (List->Storage == nullptr && List->ElementWidth != 0 && List->OptionCount != 0) {
    UINT64 size = 0;
    UINT8* buffer = UiFindStorageBuffer(List->VarStoreId, List->HiiHandle, &size);
    if (buffer != nullptr && List->VarOffset + SequenceSize(List) <= size) List->Storage = buffer + List->VarOffset;
  }
  return List->Storage;
}

// Single-byte sequences that the store changed behind the list's back reorder the items:
// position i shows option number (stored byte i) - 1. A sequence that is no permutation of
// the option numbers is left alone.
BOOLEAN FollowStore(UI_ORDERED_LIST* List) {
  UINT8* stored = StoredSequence(List);
  if (stored == nullptr || List->ElementWidth != 1 || List->SavedSequence == nullptr ||
      CompareMem(stored, List->SavedSequence, SequenceSize(List)) == 0) {
    return FALSE;
  }
  UINT32 seen[8] = {};  // one bit per option number, up to 255 options
  for (UINT32 i = 0; i < List->OptionCount; ++i) {
    const UINT32 number = stored[i];
    // With three options 3 1 2 passes, while 3 3 1 stops at the second 3 because its bit is
    // already set. Order is written only after the full check, so a rejected sequence leaves it
    // unchanged.
    if (number == 0 || number > List->OptionCount || (seen[number / 32] & (1u << (number % 32))) != 0) return FALSE;
    seen[number / 32] |= 1u << (number % 32);
  }
  // Stored numbers count from 1 and Order from 0: 3 1 2 becomes 2 0 1.
  for (UINT32 i = 0; i < List->OptionCount; ++i) List->Order[i] = stored[i] - 1u;
  CopyMem(List->SavedSequence, stored, SequenceSize(List));
  return TRUE;
}

EFI_STATUS DrawItemImages(UI_ORDERED_LIST* List, UI_ORDERED_ITEM* Item) {
  if (Item->Images[0].Pixels != nullptr) return EFI_SUCCESS;
  UiRefreshText(List->HiiHandle, &Item->Text, nullptr);
  for (UINT32 state = 0; state < 3; ++state) {
    const UI_STATE_COLOURS colours = UiStateColours(static_cast<UI_VISUAL_STATE>(state));
    if (EFI_ERROR(
            UiRenderText(&Item->Text, &colours.Foreground, &colours.Background, nullptr, FALSE, UI_TEXT_FACTOR))) {
      return EFI_UNSUPPORTED;
    }
    // Trims the background columns, because RenderState uses the image width as the width of the
    // item's highlight.
    UiTrimColumns(&Item->Text.Image, &colours.Background);
    Item->Images[state] = Item->Text.Image;
    Item->Text.Image = {};
  }
  return EFI_SUCCESS;
}

VOID ReleaseItemImages(UI_ORDERED_ITEM* Item) {
  for (UI_BITMAP& image : Item->Images) UiFreeBitmap(&image);
  UiResetText(&Item->Text);
}

// Keeps the cursor inside the window of shown positions.
VOID ScrollToCursor(UI_ORDERED_LIST* List) {
  if (List->Cursor < List->FirstShown) List->FirstShown = List->Cursor;
  // With a window of ten, a cursor at 12 and FirstShown 0 give 12 - 10 + 1 = 3, so positions 3 to
  // 12 are shown.
  if (List->Cursor >= List->FirstShown + UI_ORDERED_LIST_WINDOW)
    List->FirstShown = List->Cursor - UI_ORDERED_LIST_WINDOW + 1;
}

EFI_STATUS RenderState(UI_ORDERED_LIST* List, UI_VISUAL_STATE State) {
  UI_STATEMENT* statement = &List->Header;
  const UI_STATE_COLOURS colours = UiStateColours(State);
  if (EFI_ERROR(
          UiRenderText(&List->Prompt, &colours.Foreground, &colours.Background, nullptr, FALSE, UI_TEXT_FACTOR))) {
    return EFI_UNSUPPORTED;
  }
  UINT32 itemHeight = List->Prompt.Image.Height;
  for (UINT32 i = 0; i < List->OptionCount; ++i) {
    if (EFI_ERROR(DrawItemImages(List, &List->Options[i]))) return EFI_UNSUPPORTED;
    // The tallest of the prompt and all options, scrolled-out ones too, sets the pitch, so it does
    // not change while scrolling.
    if (List->Options[i].Images[0].Height > itemHeight) itemHeight = List->Options[i].Images[0].Height;
  }
  const UINT32 remaining = List->OptionCount - List->FirstShown;
  const UINT32 shown = remaining < UI_ORDERED_LIST_WINDOW ? remaining : UI_ORDERED_LIST_WINDOW;
  const UINT32 width = UiStatementWidth();
  List->ItemPitch = itemHeight + kItemGap;
  // The prompt takes one pitch more than the shown items: item height 19 and three items give 24 *
  // 4 + 17 = 113.
  const UINT32 height = (itemHeight + kItemGap) * (shown + 1) + kExtraRows;
  UI_BITMAP* image = UiStateImage(statement, State);
  if (EFI_ERROR(UiAllocateFilledBitmap(image, height, width, UiPixelValue(colours.Background)))) return EFI_UNSUPPORTED;
  UiCopyBitmap(image, &List->Prompt.Image, kTopRow, 0);
  for (UINT32 position = List->FirstShown; position < List->FirstShown + shown; ++position) {
    const UI_ORDERED_ITEM& item = List->Options[List->Order[position]];
    if (item.Hidden) continue;  // its position stays empty
    const UINT32 row = (position - List->FirstShown + 1) * (itemHeight + kItemGap) + kTopRow;
    UI_VISUAL_STATE itemState = State;
    if (List->Editing) {
      // While editing, only the item under the cursor is drawn selected, whatever state the whole
      // statement is drawn in.
      itemState = position == List->Cursor ? UiStateSelected : UiStateNormal;
      const UI_COLOUR_PAIR& pair = UI_STATEMENT_COLOURS[itemState];
      UiFillRect(image, row, kItemColumn, itemHeight, item.Images[itemState].Width, pair.Background);
    }
    UiCopyBitmap(image, &item.Images[itemState], row, kItemColumn);
  }
  if (State == UiStateNormal && statement->HitMap.Pixels == nullptr) {
    const UINT32 id = UiStatementHitId(statement, &List->HitId);
    if (!EFI_ERROR(UiAllocateFilledBitmap(&statement->HitMap, height, width, 0)) && height > kTopRow + kHitMargin) {
      UiFillRect(&statement->HitMap, kTopRow, 0, height - kTopRow - kHitMargin, width, UiHitCode(id, UI_HIT_PART_BODY));
    }
  }
  return EFI_SUCCESS;
}

VOID WriteTextLine(UI_ORDERED_LIST* List) {
  UI_STATEMENT* statement = &List->Header;
  if (EFI_ERROR(UiSetTextLinePromptBeforeValue(statement, List->Prompt.Text))) return;
  if (List->OptionCount == 0) return;
  UI_ORDERED_ITEM& item = List->Options[List->Order[List->Cursor]];
  UiRefreshText(List->HiiHandle, &item.Text, nullptr);
  UiWriteTextLine(statement, UI_TEXT_VALUE_COLUMN, u"[");
  const UINT32 end = UiWriteTextLine(statement, UI_TEXT_VALUE_COLUMN + 1, item.Text.Text);
  UiWriteTextLine(statement, end, u"]");
}

EFI_STATUS RenderList(UI_STATEMENT* Statement, UI_VISUAL_STATE State) {
  auto* list = reinterpret_cast<UI_ORDERED_LIST*>(Statement);
  UiRefreshText(list->HiiHandle, &list->Prompt, UiStatementImages(Statement));
  // Called on its own line so that it runs even when UiMarkHiddenItems returns true; inside the
  // condition below, the || would skip it.
  const BOOLEAN reordered = FollowStore(list);
  if (UiMarkHiddenItems(list) || reordered) UiReleaseStatementImages(Statement);
  EFI_STATUS status = EFI_SUCCESS;
  if (mTextMode) {
    WriteTextLine(list);
    status = Statement->TextLine != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  } else if (UiStateImage(Statement, State)->Pixels == nullptr) {
    status = RenderState(list, State);
    // A half-drawn image left here would pass for a finished one at the next render.
    if (EFI_ERROR(status)) UiFreeBitmap(UiStateImage(Statement, State));
  }
  // Must come after FollowStore, or a new order put in the store from outside would be overwritten
  // before it was read.
  UiOrderWriteStorage(list);
  return status;
}

EFI_STATUS EFIAPI CreateOrderedList(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  if ((Opcode[1] & EFI_IFR_LENGTH_MASK) < sizeof(EFI_IFR_ORDERED_LIST)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_ORDERED_LIST*>(Opcode);
  auto* list = reinterpret_cast<UI_ORDERED_LIST*>(UiAllocateStatement(sizeof(UI_ORDERED_LIST), Opcode[0]));
  if (list == nullptr) return EFI_OUT_OF_RESOURCES;
  *Statement = &list->Header;
  list->Header.Flags = UI_STATEMENT_QUESTION;
  list->Prompt.StringId = op->Question.Header.Prompt;
  list->MaxContainers = op->MaxContainers;
  list->QuestionId = op->Question.QuestionId;
  list->VarStoreId = op->Question.VarStoreId;
  list->VarOffset = op->Question.VarStoreInfo.VarOffset;
  list->HiiHandle = HiiHandle;
  list->Opcode = Opcode;
  list->OptionCount = CollectOptions(Opcode, nullptr);
  if (list->OptionCount == 0) return EFI_SUCCESS;
  list->Options = static_cast<UI_ORDERED_ITEM*>(AllocateZeroPool(list->OptionCount * sizeof(UI_ORDERED_ITEM)));
  list->Order = static_cast<UINT32*>(AllocateZeroPool(list->OptionCount * sizeof(UINT32)));
  if (list->Options == nullptr || list->Order == nullptr) return EFI_OUT_OF_RESOURCES;
  CollectOptions(Opcode, list->Options);
  for (UINT32 i = 0; i < list->OptionCount; ++i) list->Order[i] = i;
  // Steps back from the value to the start of the first option's opcode to read its type, which
  // sets the element width for the whole list.
  const UINT8 type = reinterpret_cast<const EFI_IFR_ONE_OF_OPTION*>(list->Options[0].ValueBytes -
                                                                    offsetof(EFI_IFR_ONE_OF_OPTION, Value))
                         ->Type;
  list->ElementWidth = UiOrderedElementWidth(type);
  // Options whose opcodes are too short for the element width cannot be stored.
  for (UINT32 i = 0; i < list->OptionCount; ++i) {
    // One short option is enough: with width 4, an option of 2 bytes sets the width to 0, and
    // StoredSequence then returns NULL.
    if (list->Options[i].ValueLength < list->ElementWidth) list->ElementWidth = 0;
  }
  const UINT8* stored = StoredSequence(list);
  if (stored != nullptr) {
    list->SavedSequence = static_cast<UINT8*>(AllocateCopyPool(SequenceSize(list), stored));
    if (list->SavedSequence == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyOrderedList(UI_STATEMENT* Statement) {
  auto* list = reinterpret_cast<UI_ORDERED_LIST*>(Statement);
  for (UINT32 i = 0; list->Options != nullptr && i < list->OptionCount; ++i) {
    ReleaseItemImages(&list->Options[i]);
    FreePool(list->Options[i].Text.Text);
  }
  FreePool(list->Options);
  FreePool(list->Order);
  FreePool(list->SavedSequence);
  UiResetText(&list->Prompt);
  FreePool(list->Prompt.Text);
  UiReleaseStatementHitId(&list->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(list);
}

// The three entries differ only in the state they pass on, which selects the image; text mode
// writes the same line for each.
EFI_STATUS EFIAPI RenderListNormal(UI_STATEMENT* Statement) { return RenderList(Statement, UiStateNormal); }
EFI_STATUS EFIAPI RenderListHover(UI_STATEMENT* Statement) { return RenderList(Statement, UiStateHovered); }
EFI_STATUS EFIAPI RenderListSelected(UI_STATEMENT* Statement) { return RenderList(Statement, UiStateSelected); }

EFI_STATUS EFIAPI GetListInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName,
                              EFI_GUID* StorageGuid) {
  auto* list = reinterpret_cast<UI_ORDERED_LIST*>(Statement);
  if (PromptId != nullptr) *PromptId = list->Prompt.StringId;
  if (StorageName == nullptr || StorageGuid == nullptr) return EFI_SUCCESS;
  return UiGetStorageName(list->VarStoreId, StorageName, StorageGuid);
}

}  // namespace

// Also tells CreateOption how many value bytes to copy. An unlisted type yields 0: an ordered list
// then has no storage, and an option's value gets no bytes.
UINT8 UiOrderedElementWidth(UINT8 Type) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN:
      return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16:
    case EFI_IFR_TYPE_STRING:
    case EFI_IFR_TYPE_ACTION:
      return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32:
    case EFI_IFR_TYPE_DATE:
      return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64:
      return 8;
    case EFI_IFR_TYPE_TIME:
      return 3;
    case EFI_IFR_TYPE_REF:
      return 22;
    default:
      return 0;
  }
}

VOID UiOrderWriteStorage(UI_ORDERED_LIST* List) {
  UINT8* stored = StoredSequence(List);
  if (stored == nullptr) return;
  for (UINT32 position = 0; position < List->OptionCount; ++position) {
    // ValueBytes holds at least ElementWidth bytes, since CreateOrderedList sets the width to 0
    // otherwise. With width 2 and Order 2 0 1, option 2 lands at bytes 0 and 1, option 0 at 2 and
    // 3.
    CopyMem(stored + UINTN{position} * List->ElementWidth, List->Options[List->Order[position]].ValueBytes,
            List->ElementWidth);
  }
  // Records the list's own write, so that FollowStore does not take it for an outside change.
  if (List->SavedSequence != nullptr) CopyMem(List->SavedSequence, stored, SequenceSize(List));
}

// Moves the window before dropping the images, since the next drawing starts at FirstShown.
VOID UiReleaseOrderedListImages(UI_ORDERED_LIST* List) {
  ScrollToCursor(List);
  UiReleaseStatementImages(&List->Header);
}

EFI_STATUS EFIAPI UiActivateOrderedList(UI_STATEMENT* Statement);

const UI_STATEMENT_CLASS mOrderedListClass = {
    CreateOrderedList,  DestroyOrderedList,    nullptr, RenderListNormal, RenderListHover,
    RenderListSelected, UiActivateOrderedList, nullptr, GetListInfo};
