// ORDERED_LIST: the items of an ordered-list question, their order in the question's store,
// and the editor that reorders them.
#pragma once
#include "setup_ui/draw/text.h"
#include "setup_ui/widgets/statement.h"

// Positions the list shows at a time.
constexpr UINT32 UI_ORDERED_LIST_WINDOW = 10;

// One item: an option of the list.
struct UI_ORDERED_ITEM {
  UI_TEXT Text;
  UI_BITMAP Images[3];  // the text in each state's colours, trimmed
  UINT8 Flags;          // the option's flags
  UINT64 Value;         // the option's value (up to 8 bytes; wider values keep their first 8)
  const UINT8* ValueBytes;  // the value in the opcode
  UINT8 ValueLength;        // bytes of the value in the opcode
  BOOLEAN Hidden;           // inside a SUPPRESS_IF or DISABLE_IF of the list that holds
};

struct UI_ORDERED_LIST {
  UI_STATEMENT Header;
  UI_TEXT Prompt;
  UINT8 MaxContainers;
  UINT16 QuestionId;
  UINT16 VarStoreId;
  UINT16 VarOffset;
  UINT8 ElementWidth;  // bytes per stored element, 0 for a type the list cannot store
  UINT8* Storage;      // the sequence in the store; NULL when the store cannot hold it
  UINT8* SavedSequence;  // pool copy of the sequence as last written
  UI_ORDERED_ITEM* Options;  // in option order
  UINT32 OptionCount;
  UINT32* Order;       // display position -> option index
  UINT32 FirstShown;   // first display position of the window
  UINT32 Cursor;       // display position of the editor's cursor
  BOOLEAN Editing;     // the editor runs: the cursor is drawn
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
  const UINT8* Opcode;  // the ORDERED_LIST opcode in the form's compiled stream
  UINT32 ItemPitch;     // rows from one item to the next in the last image (item height + gap)
};

// Rows of the list image above the prompt, the first of its hit area.
constexpr UINT32 UI_ORDERED_LIST_TOP_ROW = 11;

// Element width of an option value type; 0 for types an ordered list cannot store.
UINT8 UiOrderedElementWidth(UINT8 Type);

// Evaluates the conditions inside the list and marks the items they hide; TRUE when an
// item's mark changed.
BOOLEAN UiMarkHiddenItems(UI_ORDERED_LIST* List);
// TRUE when the item at display position Position is hidden.
BOOLEAN UiOrderItemHidden(const UI_ORDERED_LIST* List, UINT32 Position);

// Editor steps, shared by the keyboard and the pointer. MoveMode: an item is picked up.
struct UI_ORDER_EDITOR {
  UI_ORDERED_LIST* List;
  BOOLEAN MoveMode;
  UINT32* Remembered;  // the order when the item was picked up
};
// Moves the cursor (browse) or the picked item (move) to the nearest visible item above or
// below; FALSE when nothing moved.
BOOLEAN UiOrderStep(UI_ORDER_EDITOR* Editor, BOOLEAN Up);
// Picks the cursor's item up (browse) or puts it down (move; TRUE: the driver is to be told).
BOOLEAN UiOrderPickOrPut(UI_ORDER_EDITOR* Editor);
// Esc: restores the remembered order in move mode (TRUE), or ends the editor (FALSE).
BOOLEAN UiOrderEscape(UI_ORDER_EDITOR* Editor);
// What a pointer click on the list does: the editor step it stands for.
enum UI_ORDER_POINTER_ACTION { UiOrderPointerNone, UiOrderPointerUp, UiOrderPointerDown, UiOrderPointerPick,
                               UiOrderPointerEscape };
// Turns a click at screen pixel (X, Y) into an editor step; Secondary: a right click.
// Browse mode: a click on a visible item moves the cursor there and yields Pick.
UI_ORDER_POINTER_ACTION UiOrderPointerClick(UI_ORDER_EDITOR* Editor, UINT64 X, UINT64 Y, BOOLEAN Secondary);
// Writes the display order into the store and the saved sequence.
VOID UiOrderWriteStorage(UI_ORDERED_LIST* List);
// Releases the list's state images (keeping the cursor in the window) so that the next
// render draws the current order.
VOID UiReleaseOrderedListImages(UI_ORDERED_LIST* List);
// Shows the editor's hint for browse or move mode next to the list (graphics only; nothing
// without the setup string provider).
VOID UiDrawOrderHint(UI_ORDERED_LIST* List, BOOLEAN MoveMode);
// Puts back what the hint covered.
VOID UiClearOrderHint();
