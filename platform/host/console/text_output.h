// EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL on a TextScreen: one mode (0 = 80 x 25), attributes,
// cursor, and an optional terminal view refreshed after every call.
#pragma once
#include <memory>

#include "platform/host/console/terminal_view.h"
#include "platform/host/console/text_screen.h"

namespace host {

class TextOutput {
 public:
  explicit TextOutput(TerminalView* view = nullptr);
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Protocol() { return &holder_.protocol; }
  TextScreen& Screen() { return screen_; }
  const TextScreen& Screen() const { return screen_; }

 private:
  // The protocol followed by its owner, so that This leads back to the object.
  struct Holder {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL protocol;
    TextOutput* owner;
  };
  static TextOutput* From(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This);
  EFI_STATUS Done(EFI_STATUS status);  // mirrors the screen into Mode, refreshes the view

  static EFI_STATUS EFIAPI Reset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN ExtendedVerification);
  static EFI_STATUS EFIAPI OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const CHAR16* String);
  static EFI_STATUS EFIAPI TestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const CHAR16* String);
  static EFI_STATUS EFIAPI QueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber, UINTN* Columns,
                                     UINTN* Rows);
  static EFI_STATUS EFIAPI SetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber);
  static EFI_STATUS EFIAPI SetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Attribute);
  static EFI_STATUS EFIAPI ClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This);
  static EFI_STATUS EFIAPI SetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Column, UINTN Row);
  static EFI_STATUS EFIAPI EnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN Visible);

  Holder holder_;
  SIMPLE_TEXT_OUTPUT_MODE mode_{};
  TextScreen screen_;
  TerminalView* view_;
};

}  // namespace host
