// CHECKBOX: a one-byte question shown as its prompt framed by the checked or unchecked
// box; activating it toggles the stored byte and tells the driver when it asks to be called.
#include "lib/pool.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"

namespace {

constexpr UINT32 kExtraRows = 10;
constexpr UINT32 kTextRow = 5;
constexpr UINT32 kTextColumn = 4;
constexpr UINT32 kBoxGap = 6;  // columns between the box and the prompt
// These values also index the second dimension of Images, so each must stay below 3.
constexpr UI_VISUAL_STATE kStates[] = {UiStateNormal, UiStateHovered, UiStateSelected};

// UiCheckNone matches neither state that RenderCheckBox can want, so storing it forces the next
// graphics render to rebuild the header's images.
enum UI_CHECK_STATE : UINT8 { UiCheckNone = 0, UiCheckChecked = 1, UiCheckUnchecked = 2 };

// Header must stay the first member: AsCheckBox casts between the statement pointer and this
// record in place.
struct UI_CHECKBOX {
  UI_STATEMENT Header;
  UINT16 VarStoreId;
  UINT16 VarOffset;
  // Borrowed from the registered store buffer, so DestroyCheckBox does not free it.
  UINT8* Storage;  // the question's byte in its store: 0 unchecked, non-zero checked
  UI_TEXT Prompt;
  BOOLEAN HasCallback;
  UINT16 QuestionId;
  UINT8 ShownState;        // UI_CHECK_STATE of the header's images
  // Both sets are kept so that a toggle needs only bitmap copies and no text rendering. The header
  // holds copies, which can be released without losing these.
  UI_BITMAP Images[2][3];  // [checked][state]
  EFI_STRING_ID HelpId;
  CHAR16* HelpText;
  UINT32 HelpColumn;
  UINT32 HelpRow;
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
};

UI_CHECKBOX* AsCheckBox(UI_STATEMENT* Statement) { return reinterpret_cast<UI_CHECKBOX*>(Statement); }

// The stored byte, looked up in the variable-store registry on first use; NULL when the
// store is missing or too small for the question's offset.
UINT8* StoredByte(UI_CHECKBOX* CheckBox) {
  // A failed lookup leaves Storage NULL, so the next call tries again.
  if (CheckBox->Storage == nullptr) {
    UINT64 size = 0;
    UINT8* buffer = UiFindStorageBuffer(CheckBox->VarStoreId, CheckBox->HiiHandle, &size);
    // The value is a single byte, so the offset only has to lie inside the buffer: with a size of
    // 8, offset 7 is accepted and offset 8 is refused.
    if (buffer != nullptr && CheckBox->VarOffset < size) CheckBox->Storage = buffer + CheckBox->VarOffset;
  }
  return CheckBox->Storage;
}

// A missing store reads as unchecked. The result is exactly 0 or 1 even for a stored byte such as
// 5, which matters because callers use it as an index into Images.
BOOLEAN IsChecked(UI_CHECKBOX* CheckBox) {
  const UINT8* stored = StoredByte(CheckBox);
  return stored != nullptr && *stored != 0;
}

VOID ReleaseImageSets(UI_CHECKBOX* CheckBox) {
  for (auto& set : CheckBox->Images) {
    for (UI_BITMAP& image : set) UiFreeBitmap(&image);
  }
}

// The header's three state images become copies of the set of the current check state.
EFI_STATUS TakeImageSet(UI_CHECKBOX* CheckBox, BOOLEAN Checked) {
  UI_STATEMENT* statement = &CheckBox->Header;
  for (UI_VISUAL_STATE state : kStates) {
    const UI_BITMAP& source = CheckBox->Images[Checked][state];
    UI_BITMAP* target = UiStateImage(statement, state);
    // A failure here can leave the header with some images replaced and others not. ShownState
    // then keeps its former value, and RenderCheckBox discards the partial result.
    if (EFI_ERROR(UiAllocateFilledBitmap(target, source.Height, source.Width, 0))) return EFI_UNSUPPORTED;
    UiCopyBitmap(target, &source, 0, 0);
  }
  CheckBox->ShownState = Checked ? UiCheckChecked : UiCheckUnchecked;
  return EFI_SUCCESS;
}

// The box picture of a check state as a state shows it. The selection bar has the checked
// box's own blue, so there the checked box trades its colours with white: a white box with
// a blue tick, which stays visible on the bar.
EFI_STATUS BoxPicture(BOOLEAN Checked, UI_VISUAL_STATE State, UI_BITMAP* Box) {
  if (mScreen == nullptr || mScreen->CheckBoxFrames[Checked].Pixels == nullptr) return EFI_SUCCESS;
  const UI_BITMAP& picture = mScreen->CheckBoxFrames[Checked];
  if (EFI_ERROR(UiAllocateFilledBitmap(Box, picture.Height, picture.Width, 0))) return EFI_OUT_OF_RESOURCES;
  UiCopyBitmap(Box, &picture, 0, 0);
  if (!Checked || State != UiStateSelected) return EFI_SUCCESS;
  const UINT32 bar = UiPixelValue(UiStateColours(UiStateSelected).Background);
  UI_PIXEL_WORD* pixels = UiPixelWords(Box);
  for (UINTN i = 0; i < static_cast<UINTN>(Box->Height) * Box->Width; ++i) {
    UINT32 swapped = pixels[i] & 0xFF000000;
    for (UINT32 shift = 0; shift < 24; shift += 8) {
      // bar + white - value: the bar's colour becomes white and white the bar's colour.
      const INT32 barValue = static_cast<INT32>((bar >> shift) & 0xFF);
      const INT32 value = barValue + 0xFF - static_cast<INT32>((pixels[i] >> shift) & 0xFF);
      swapped |= static_cast<UINT32>(value < 0 ? 0 : value > 0xFF ? 0xFF : value) << shift;
    }
    pixels[i] = swapped;
  }
  return EFI_SUCCESS;
}

// One of the six images: the box and, after a gap, the prompt, both centred on a line as
// tall as the taller of them (the box is never cut to the text's height), at (5, 4) of an
// image 10 rows taller, on the state's background.
EFI_STATUS DrawImage(UI_CHECKBOX* CheckBox, BOOLEAN Checked, UI_VISUAL_STATE State, UI_BITMAP* Image) {
  const UI_STATE_COLOURS colours = UiStateColours(State);
  if (EFI_ERROR(UiRenderText(&CheckBox->Prompt, &colours.Foreground, &colours.Background, nullptr, FALSE,
                             UI_TEXT_FACTOR))) {
    return EFI_UNSUPPORTED;
  }
  UI_BITMAP box = {};
  if (EFI_ERROR(BoxPicture(Checked, State, &box))) return EFI_UNSUPPORTED;
  const UI_BITMAP& prompt = CheckBox->Prompt.Image;
  const UINT32 line = velk::max(box.Height, prompt.Height);
  const EFI_STATUS status =
      UiAllocateFilledBitmap(Image, line + kExtraRows, UiStatementWidth(), UiPixelValue(colours.Background));
  if (!EFI_ERROR(status)) {
    UiComposeBitmap(Image, &box, kTextRow + (line - box.Height) / 2, kTextColumn);
    const UINT32 promptColumn = kTextColumn + box.Width + (box.Width != 0 ? kBoxGap : 0);
    UiComposeBitmap(Image, &prompt, kTextRow + (line - prompt.Height) / 2, promptColumn);
  }
  UiFreeBitmap(&box);
  return EFI_ERROR(status) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS DrawImageSets(UI_CHECKBOX* CheckBox) {
  ReleaseImageSets(CheckBox);
  UiFreeBitmap(&CheckBox->Header.HitMap);
  const UINT32 width = UiStatementWidth();
  for (UINT32 checked = 0; checked < 2; ++checked) {
    for (UI_VISUAL_STATE state : kStates) {
      UI_BITMAP& image = CheckBox->Images[checked][state];
      if (EFI_ERROR(DrawImage(CheckBox, checked != 0, state, &image))) return EFI_UNSUPPORTED;
      UI_BITMAP* hitMap = &CheckBox->Header.HitMap;
      if (hitMap->Pixels == nullptr) {
        const UINT32 id = UiStatementHitId(&CheckBox->Header, &CheckBox->HitId);
        if (EFI_ERROR(UiAllocateFilledBitmap(hitMap, image.Height, width, UiHitCode(id, UI_HIT_PART_BODY)))) {
          return EFI_UNSUPPORTED;
        }
      }
      UINT32 column = 0;
      UINT32 row = 0;
      UiPlaceIcon(&image, CheckBox->HelpText, UiPixelValue(UiStateColours(state).Background), UiStateHelpIcon(state),
                  hitMap, UiHitCode(CheckBox->HitId, UI_HIT_PART_HELP), &column, &row);
      if (state == UiStateNormal) {
        CheckBox->HelpColumn = column;
        CheckBox->HelpRow = row;
      }
    }
  }
  return EFI_SUCCESS;
}

VOID WriteTextLine(UI_CHECKBOX* CheckBox) {
  UI_STATEMENT* statement = &CheckBox->Header;
  if (EFI_ERROR(UiSetTextLinePromptBeforeValue(statement, CheckBox->Prompt.Text))) return;
  UiWriteTextLine(statement, UI_TEXT_VALUE_COLUMN, IsChecked(CheckBox) ? u"[X]" : u"[ ]");
}

EFI_STATUS EFIAPI CreateCheckBox(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  // The length shares its byte with the scope bit, hence the mask. The check comes before any
  // field is read, because a shorter opcode would make the reads below run into the next one.
  if ((Opcode[1] & EFI_IFR_LENGTH_MASK) < sizeof(EFI_IFR_CHECKBOX)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_CHECKBOX*>(Opcode);
  auto* checkBox = AsCheckBox(UiAllocateStatement(sizeof(UI_CHECKBOX), Opcode[0]));
  if (checkBox == nullptr) return EFI_OUT_OF_RESOURCES;
  checkBox->Header.Flags = UI_STATEMENT_QUESTION;
  checkBox->Prompt.StringId = op->Question.Header.Prompt;
  checkBox->HelpId = op->Question.Header.Help;
  checkBox->QuestionId = op->Question.QuestionId;
  checkBox->VarStoreId = op->Question.VarStoreId;
  checkBox->VarOffset = op->Question.VarStoreInfo.VarOffset;
  checkBox->HasCallback = (op->Question.Flags & EFI_IFR_FLAG_CALLBACK) != 0;
  checkBox->HiiHandle = HiiHandle;
  // The result is ignored on purpose: a question without a usable store is still created, shows as
  // unchecked and returns EFI_NOT_FOUND when activated.
  StoredByte(checkBox);
  *Statement = &checkBox->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyCheckBox(UI_STATEMENT* Statement) {
  UI_CHECKBOX* checkBox = AsCheckBox(Statement);
  ReleaseImageSets(checkBox);
  UiResetText(&checkBox->Prompt);
  FreePool(checkBox->Prompt.Text);
  FreePool(checkBox->HelpText);
  UiReleaseStatementHitId(&checkBox->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(checkBox);
}

// Brings the header's images in line with the prompt and the stored byte at the lowest cost:
// nothing when both are unchanged, copies from the kept set when only the byte changed, and a full
// redraw when the prompt changed or the images are missing.
EFI_STATUS EFIAPI RenderCheckBox(UI_STATEMENT* Statement) {
  UI_CHECKBOX* checkBox = AsCheckBox(Statement);
  // Remembered before the refresh, which may replace the string.
  const CHAR16* shownPrompt = checkBox->Prompt.Text;
  UiRefreshText(checkBox->HiiHandle, &checkBox->Prompt, nullptr);
  const BOOLEAN promptChanged = shownPrompt != checkBox->Prompt.Text;
  UiFetchString(checkBox->HiiHandle, checkBox->HelpId, &checkBox->HelpText);
  if (mTextMode) {
    WriteTextLine(checkBox);
    return Statement->TextLine != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  if (promptChanged) UiReleaseStatementImages(Statement);
  const BOOLEAN checked = IsChecked(checkBox);
  const UINT8 wanted = checked ? UiCheckChecked : UiCheckUnchecked;
  // Comparing ShownState with the byte also catches a value changed elsewhere: if the images show
  // unchecked (2) and the byte is now 1, wanted is 1 and the images are rebuilt.
  if (Statement->NormalImage.Pixels != nullptr && Statement->HitMap.Pixels != nullptr &&
      checkBox->ShownState == wanted) {
    return EFI_SUCCESS;
  }
  UiReleaseStatementImages(Statement);
  EFI_STATUS status = EFI_SUCCESS;
  if (promptChanged || checkBox->Images[0][0].Pixels == nullptr || Statement->HitMap.Pixels == nullptr) {
    status = DrawImageSets(checkBox);
  }
  if (!EFI_ERROR(status)) status = TakeImageSet(checkBox, checked);
  // Partial images must not pass the reuse test above on the next render, so they are dropped and
  // the shown state is reset.
  if (EFI_ERROR(status)) {
    UiReleaseStatementImages(Statement);
    checkBox->ShownState = UiCheckNone;
  }
  return status;
}

// Fills the hover and selected slots of the class, since RenderCheckBox already produces all three
// state images at once.
EFI_STATUS EFIAPI RenderNothing(UI_STATEMENT*) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI ActivateCheckBox(UI_STATEMENT* Statement) {
  UI_CHECKBOX* checkBox = AsCheckBox(Statement);
  UINT8* stored = StoredByte(checkBox);
  if (stored == nullptr) return EFI_NOT_FOUND;
  *stored = *stored != 0 ? 0 : 1;
  // The new state is shown before the driver is called: a driver that updates its forms
  // during the call has this object rebuilt, so nothing of it is touched afterwards.
  if (mTextMode) {
    WriteTextLine(checkBox);
    UiShowStatementLine(Statement);
  } else {
    const BOOLEAN checked = *stored != 0;
    // The sets exist only after a graphics render. Without them the toggle still stands, and the
    // next render shows it.
    if (checkBox->Images[checked][0].Pixels != nullptr && !EFI_ERROR(TakeImageSet(checkBox, checked))) {
      UiShowStatementImage(Statement, &Statement->SelectedImage);
    }
    // TakeImageSet does not replace the greyed image, which could still show the former check
    // state.
    UiFreeBitmap(&Statement->GreyedImage);
  }
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  if (checkBox->HasCallback && form != nullptr && form->FormSet != nullptr) {
    EFI_IFR_TYPE_VALUE value = {};
    UiCallDriver(form->FormSet, checkBox->QuestionId, &value, EFI_BROWSER_ACTION_CHANGING, 0);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowCheckBoxHelp(UI_STATEMENT* Statement) {
  UI_CHECKBOX* checkBox = AsCheckBox(Statement);
  return UiShowStatementHelp(Statement, checkBox->HelpText, checkBox->HelpColumn, checkBox->HelpRow);
}

EFI_STATUS EFIAPI GetCheckBoxInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName,
                                  EFI_GUID* StorageGuid) {
  UI_CHECKBOX* checkBox = AsCheckBox(Statement);
  if (PromptId != nullptr) *PromptId = checkBox->Prompt.StringId;
  // The storage outputs are filled only as a pair; a caller that passes just one of them gets the
  // prompt id alone.
  if (StorageName == nullptr || StorageGuid == nullptr) return EFI_SUCCESS;
  return UiGetStorageName(checkBox->VarStoreId, StorageName, StorageGuid);
}

}  // namespace

const UI_STATEMENT_CLASS mCheckBoxClass = {CreateCheckBox,   DestroyCheckBox,  nullptr,
                                           RenderCheckBox,   RenderNothing,    RenderNothing,
                                           ActivateCheckBox, ShowCheckBoxHelp, GetCheckBoxInfo};
