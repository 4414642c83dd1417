/*
 * Puts the text output protocol on a TextScreen. The static functions find their object through
 * From and check their arguments before touching the screen. Those that change the screen return
 * through Done, which brings the Mode structure and the terminal view up to date; TestString and
 * QueryMode change nothing and skip it.
 */
#include "platform/host/console/text_output.h"

#include <string_view>

namespace host {

TextOutput::TextOutput(TerminalView* view) : view_(view) {
  // The entries are positional and must follow the order of the protocol's declaration. Callers
  // read mode_ directly through the last pointer, so it must stay current between calls.
  holder_.protocol = {Reset,        OutputString, TestString,        QueryMode,    SetMode,
                      SetAttribute, ClearScreen,  SetCursorPosition, EnableCursor, &mode_};
  holder_.owner = this;
  // MaxMode is a count, so 1 means that mode 0 is the only one.
  mode_.MaxMode = 1;
  mode_.Mode = 0;
  // Fills Mode from the newly reset screen and draws the first picture if there is a view.
  Done(EFI_SUCCESS);
}

TextOutput* TextOutput::From(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  // Relies on protocol being the first member of Holder.
  return This ? reinterpret_cast<Holder*>(This)->owner : nullptr;
}

EFI_STATUS TextOutput::Done(EFI_STATUS status) {
  mode_.Attribute = screen_.Attribute();
  mode_.CursorColumn = screen_.CursorColumn();
  mode_.CursorRow = screen_.CursorRow();
  mode_.CursorVisible = screen_.CursorVisible();
  if (view_) view_->Refresh(screen_);
  return status;
}

EFI_STATUS EFIAPI TextOutput::Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN) {
  TextOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  // Also restores the default attribute and shows the cursor, whereas ClearScreen keeps both as
  // they are.
  self->screen_.Reset();
  return self->Done(EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextOutput::OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const CHAR16* String) {
  TextOutput* self = From(This);
  if (!self || !String) return EFI_INVALID_PARAMETER;
  const bool allShown = self->screen_.Write(std::u16string_view(String));
  // The unknown-glyph status is a warning, not an error: the text has been written, with '?' in
  // the places that could not be shown.
  return self->Done(allShown ? EFI_SUCCESS : EFI_WARN_UNKNOWN_GLYPH);
}

EFI_STATUS EFIAPI TextOutput::TestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const CHAR16* String) {
  if (!From(This) || !String) return EFI_INVALID_PARAMETER;
  return TextScreen::CanShow(std::u16string_view(String)) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI TextOutput::QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber, UINTN* Columns,
                                        UINTN* Rows) {
  if (!From(This) || !Columns || !Rows) return EFI_INVALID_PARAMETER;
  if (ModeNumber != 0) return EFI_UNSUPPORTED;
  *Columns = TextScreen::kColumns;
  *Rows = TextScreen::kRows;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextOutput::SetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber) {
  TextOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  if (ModeNumber != 0) return EFI_UNSUPPORTED;
  // Choosing mode 0 clears the screen even though it is already the current mode.
  self->screen_.Clear();
  return self->Done(EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextOutput::SetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Attribute) {
  TextOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  if (Attribute > 0x7F) return EFI_UNSUPPORTED;  // background has three bits only
  self->screen_.SetAttribute(static_cast<UINT8>(Attribute));
  return self->Done(EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextOutput::ClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  TextOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  self->screen_.Clear();
  return self->Done(EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextOutput::SetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Column, UINTN Row) {
  TextOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  // The comparison is made on the unsigned values before they are narrowed to int, so a huge
  // column cannot wrap round to a valid one.
  if (Column >= TextScreen::kColumns || Row >= TextScreen::kRows) return EFI_UNSUPPORTED;
  self->screen_.SetCursor(static_cast<int>(Column), static_cast<int>(Row));
  return self->Done(EFI_SUCCESS);
}

EFI_STATUS EFIAPI TextOutput::EnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN Visible) {
  TextOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  self->screen_.SetCursorVisible(Visible);
  return self->Done(EFI_SUCCESS);
}

}  // namespace host
