// Bytes a terminal sends for key presses (UTF-8 text, control characters, VT100/xterm
// escape sequences) decoded into console keys.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "uefi/protocol/simple_text.h"

namespace host {

class TerminalKeyDecoder {
 public:
  // Decodes one read's worth of bytes. A sequence cut off at the end waits for the next
  // read, except a lone ESC, which is the Esc key.
  std::vector<EFI_INPUT_KEY> Feed(std::string_view bytes);

 private:
  std::string pending_;
};

}  // namespace host
