// SUBTITLE: a heading line of a form, never a target and never selectable.
#include "lib/pool.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/statement_classes.h"
#include "uefi/ifr.h"

namespace {

// Turns the opcode bytes of a subtitle into a statement and draws its single normal picture or
// text line. CreateSubtitle stores just the string id and the package list handle; the string
// itself is asked for in RenderSubtitle, which keeps a picture or line that is still there.
// DestroySubtitle frees what creating and rendering left in the statement.
constexpr UINT32 kExtraRows = 7;
constexpr UINT32 kTextRow = 5;

// Header must stay the first member, because the methods cast between UI_STATEMENT and UI_SUBTITLE
// pointers.
struct UI_SUBTITLE {
  UI_STATEMENT Header;
  UI_TEXT Prompt;
  EFI_HII_HANDLE HiiHandle;
};

EFI_STATUS EFIAPI CreateSubtitle(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  // The string id takes bytes 2 and 3, so an opcode shorter than 4 bytes is refused before they
  // are read.
  if (Opcode[0] != EFI_IFR_SUBTITLE_OP || (Opcode[1] & EFI_IFR_LENGTH_MASK) < sizeof(EFI_IFR_OP_HEADER) + 2) {
    return EFI_UNSUPPORTED;
  }
  auto* subtitle = reinterpret_cast<UI_SUBTITLE*>(UiAllocateStatement(sizeof(UI_SUBTITLE), Opcode[0]));
  if (subtitle == nullptr) return EFI_OUT_OF_RESOURCES;
  subtitle->Prompt.StringId = static_cast<EFI_STRING_ID>(Opcode[2] | (Opcode[3] << 8));
  subtitle->HiiHandle = HiiHandle;
  *Statement = &subtitle->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroySubtitle(UI_STATEMENT* Statement) {
  auto* subtitle = reinterpret_cast<UI_SUBTITLE*>(Statement);
  UiResetText(&subtitle->Prompt);
  FreePool(subtitle->Prompt.Text);
  UiReleaseStatementHeader(Statement);
  FreePool(subtitle);
}

EFI_STATUS EFIAPI RenderSubtitle(UI_STATEMENT* Statement) {
  auto* subtitle = reinterpret_cast<UI_SUBTITLE*>(Statement);
  UiRefreshText(subtitle->HiiHandle, &subtitle->Prompt, UiStatementImages(Statement));
  if (mTextMode) {
    return Statement->TextLine != nullptr ? EFI_SUCCESS : UiSetTextLinePrompt(Statement, subtitle->Prompt.Text);
  }
  if (Statement->NormalImage.Pixels != nullptr) return EFI_SUCCESS;
  const UI_STATE_COLOURS colours = UiStateColours(UiStateNormal);
  const UINT32 width = UiStatementWidth();
  if (EFI_ERROR(UiWrapText(&subtitle->Prompt, &colours.Foreground, &colours.Background, width, 0))) {
    return EFI_UNSUPPORTED;
  }
  const UI_BITMAP& text = subtitle->Prompt.Image;
  // The 7 extra rows are split into 5 above the text and 2 below it: a text 19 rows high gives a
  // picture of 26 rows.
  if (EFI_ERROR(UiAllocateFilledBitmap(&Statement->NormalImage, text.Height + kExtraRows, width,
                                       UiPixelValue(colours.Background)))) {
    return EFI_UNSUPPORTED;
  }
  UiCopyBitmap(&Statement->NormalImage, &text, kTextRow, 0);
  return EFI_SUCCESS;
}

}  // namespace

const UI_STATEMENT_CLASS mSubtitleClass = {CreateSubtitle, DestroySubtitle, nullptr, RenderSubtitle};
