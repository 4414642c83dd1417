// Keys of the window turned into console keys: the keys that have a scan code or a control
// character of their own. Printable characters come from the window's text input instead.
#pragma once
#include <SDL2/SDL_keycode.h>

#include <optional>

#include "uefi/protocol/simple_text.h"

namespace host {

std::optional<EFI_INPUT_KEY> ConsoleKeyFor(SDL_Keycode key);

}  // namespace host
