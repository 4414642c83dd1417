#include "platform/host/graphics/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/host/core/device_path_util.h"
#include "platform/host/graphics/window_keys.h"

namespace host {
namespace {

// Only the presence of a variable is tested, so one set to an empty string counts too.
bool DisplayExists() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Turns SDL's touch position, a fraction of the window, into a pixel: 0.5 of 800 gives 400. The
// cast drops the remainder.
INT32 Scaled(float fraction, UINT32 pixels) { return static_cast<INT32>(fraction * static_cast<float>(pixels)); }

}  // namespace

std::unique_ptr<Window> Window::Open(Platform& platform, const GraphicsOutput& output, EFI_HANDLE pumpHandle,
                                     KeyQueue* keys, PointerSink* pointer) {
  // A window was asked for: a run without one would wait unseen for input nobody can give.
  if (!DisplayExists())
    throw std::runtime_error("--window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("--window: cannot use the display (") + SDL_GetError() + ")");
  std::unique_ptr<Window> window(new Window(platform, output, keys, pointer));
  const Resolution size = output.Current();
  window->window_ = SDL_CreateWindow("Velk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.width),
                                     static_cast<int>(size.height), SDL_WINDOW_RESIZABLE);
  if (window->window_) window->renderer_ = SDL_CreateRenderer(window->window_, -1, 0);
  if (!window->renderer_) throw std::runtime_error(std::string("--window: cannot open a window (") + SDL_GetError() + ")");
  SDL_StartTextInput();
  window->nextPoll_ = platform.Now();
  window->Refresh();
  window->pump_ = std::make_unique<InputPump>(platform.BootServices(), &pumpHandle, [w = window.get()] {
    w->HandleEvents();
    w->Refresh();
  });
  platform.AddIdleSource(window.get());
  return window;
}

Window::Window(Platform& platform, const GraphicsOutput& output, KeyQueue* keys, PointerSink* pointer)
    : platform_(platform), output_(output), keys_(keys), pointer_(pointer) {}

// Both drivers are detached before any SDL object goes, so neither can call into a half-destroyed
// window. The texture goes before its renderer, since destroying a renderer also frees its
// textures.
Window::~Window() {
  pump_.reset();
  platform_.RemoveIdleSource(this);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();  // the window is the process's only SDL user; this also ends SDL's D-Bus connection
}

std::optional<UINT64> Window::NextDueTime() {
  if (closed_) return std::nullopt;
  return nextPoll_;
}

void Window::Pump(UINT64 now) {
  // Counted from now and not from the missed due time, so a late poll is not followed by a burst
  // of catch-up polls. In 100 ns units, a poll at 1,000,000 makes the next one due at 1,160,000.
  nextPoll_ = now + kPollInterval;
  HandleEvents();
  Refresh();
}

void Window::HandleEvents() {
  if (closed_) return;
  const Resolution size = output_.Current();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // Events still queued behind the quit are left unread.
        closed_ = true;
        SDL_HideWindow(window_);
        return;
      case SDL_KEYDOWN:
        // Printable keys yield nothing here and arrive as SDL_TEXTINPUT, so they are not pushed
        // twice.
        if (auto key = ConsoleKeyFor(e.key.keysym.sym); key && keys_) keys_->Push(key->ScanCode, key->UnicodeChar);
        break;
      case SDL_TEXTINPUT:
        if (keys_)
          for (CHAR16 c : ToUtf16(e.text.text)) keys_->Push(SCAN_NULL, c);
        break;
      case SDL_MOUSEMOTION:
        // SDL also reports touches as mouse events under this id. They are skipped because the
        // finger cases below deliver them.
        if (pointer_ && e.motion.which != SDL_TOUCH_MOUSEID) pointer_->MoveTo(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (!pointer_ || e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
          // Moves first, so that the button changes at the place of the click.
          pointer_->MoveTo(e.button.x, e.button.y);
          pointer_->SetButton(e.button.button == SDL_BUTTON_LEFT ? PointerButton::Left : PointerButton::Right,
                              e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        if (pointer_)
          pointer_->Touch(Scaled(e.tfinger.x, size.width), Scaled(e.tfinger.y, size.height), e.type != SDL_FINGERUP);
        break;
      default:
        break;
    }
  }
}

void Window::Refresh() {
  if (closed_) return;
  const Resolution size = output_.Current();
  // shownGeneration_ starts empty and equals no generation, so the first call does not stop here.
  if (shownGeneration_ == output_.Generation() && size == textureSize_) return;
  if (!(size == textureSize_)) {
    if (texture_) SDL_DestroyTexture(texture_);
    // Blue-green-red-reserved bytes are ARGB8888 words on this little-endian host.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 static_cast<int>(size.width), static_cast<int>(size.height));
    // textureSize_ is still the old size, so the next Refresh tries again while the output keeps
    // its new one.
    if (!texture_) return;
    textureSize_ = size;
    // With a logical size SDL scales the picture to a resized window and reports mouse positions
    // in output pixels, which is why HandleEvents passes them on unscaled.
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(size.width), static_cast<int>(size.height));
    SDL_SetWindowSize(window_, static_cast<int>(size.width), static_cast<int>(size.height));
  }
  const auto pixels = output_.Pixels();
  // The last argument is the length of a row in bytes: 800 pixels of 4 bytes make 3200.
  SDL_UpdateTexture(texture_, nullptr, pixels.data(), static_cast<int>(size.width * sizeof(pixels[0])));
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  shownGeneration_ = output_.Generation();
}

}  // namespace host
