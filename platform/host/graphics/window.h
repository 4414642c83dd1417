// A window that shows the graphics output live and turns the user's keyboard, mouse and
// touch input into console keys and pointer input. It polls as an input source of the
// platform (every kPollInterval) and through an INPUT_PUMP_PROTOCOL instance; closing it
// ends its input, so a run whose other input is spent then ends as well.
#pragma once
#include <memory>
#include <ostream>

#include "platform/host/console/key_queue.h"
#include "platform/host/graphics/graphics_output.h"
#include "platform/host/input/pointer_sink.h"
#include "platform/host/platform.h"
#include "platform/host/pointer/input_pump.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class Window : public IdleSource {
 public:
  static constexpr UINT64 kPollInterval = 16 * 10'000;  // 16 ms

  // Throws std::runtime_error saying why when no display exists or the window cannot be
  // opened. `keys` and `pointer` may be null.
  static std::unique_ptr<Window> Open(Platform& platform, const GraphicsOutput& output, EFI_HANDLE pumpHandle,
                                      KeyQueue* keys, PointerSink* pointer);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::optional<UINT64> NextDueTime() override;
  void Pump(UINT64 now) override;
  bool IsInputSource() const override { return !closed_; }

 private:
  Window(Platform& platform, const GraphicsOutput& output, KeyQueue* keys, PointerSink* pointer);
  void HandleEvents();
  void Refresh();

  Platform& platform_;
  const GraphicsOutput& output_;
  KeyQueue* keys_;
  PointerSink* pointer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Resolution textureSize_{};
  std::optional<UINT64> shownGeneration_;
  UINT64 nextPoll_ = 0;
  bool closed_ = false;
  std::unique_ptr<InputPump> pump_;
};

}  // namespace host
