/*
 * Maps SDL key codes to console keys, each with either a scan code or a control character and the
 * other field zero.
 */
#include "platform/host/graphics/window_keys.h"

namespace host {

std::optional<EFI_INPUT_KEY> ConsoleKeyFor(SDL_Keycode key) {
  auto scan = [](UINT16 code) { return EFI_INPUT_KEY{code, 0}; };
  auto character = [](CHAR16 c) { return EFI_INPUT_KEY{SCAN_NULL, c}; };
  // Relies on both sets of codes being consecutive: F3 is SDLK_F1 + 2 and becomes SCAN_F1 + 2.
  if (key >= SDLK_F1 && key <= SDLK_F12) return scan(static_cast<UINT16>(SCAN_F1 + (key - SDLK_F1)));
  switch (key) {
    case SDLK_UP: return scan(SCAN_UP);
    case SDLK_DOWN: return scan(SCAN_DOWN);
    case SDLK_RIGHT: return scan(SCAN_RIGHT);
    case SDLK_LEFT: return scan(SCAN_LEFT);
    case SDLK_HOME: return scan(SCAN_HOME);
    case SDLK_END: return scan(SCAN_END);
    case SDLK_INSERT: return scan(SCAN_INSERT);
    case SDLK_DELETE: return scan(SCAN_DELETE);
    case SDLK_PAGEUP: return scan(SCAN_PAGE_UP);
    case SDLK_PAGEDOWN: return scan(SCAN_PAGE_DOWN);
    case SDLK_ESCAPE: return scan(SCAN_ESC);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return character(u'\r');
    case SDLK_BACKSPACE: return character(u'\b');
    case SDLK_TAB: return character(u'\t');
    // Not an error: the caller pushes nothing for such a key.
    default: return std::nullopt;
  }
}

}  // namespace host
