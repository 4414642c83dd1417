// Composing the setup screen (header with four tabs, a scrolled form page of text lines,
// the scroll column with its thumb) into the back buffer and presenting it on the display,
// and presenting alone, a full screen and the content rectangle. Each case reports the
// bytes that reach the display, and memcpy of the same number of bytes runs beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "screen_bench_env.h"
#include "setup_ui/draw/pointer_devices.h"

namespace screenbench {
namespace {

constexpr UI_RECT kContent = UI_CONTENT_RECT;
constexpr size_t kContentBytes = size_t{kContent.Width} * kContent.Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
constexpr UINTN kBackBufferDelta = kScreenWidth * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
// Where the mouse pointer is drawn on full-screen presents: over the content.
constexpr UINT64 kPointerX = 600, kPointerY = 300;

FormPages* gPages = nullptr;

void ReportFrames(benchmark::State& state, size_t bytesPerFrame) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerFrame));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // frames
}

void Memcpy(benchmark::State& state, size_t bytes) {
  std::vector<UINT8> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  ReportFrames(state, bytes);
}

// The redraw of the main loop: the tab bar with a tab hovered and the content area, scrolled
// one step further each frame (wrapping at the end of the page).
class Composer {
 public:
  Composer() : view_(gPages->View()), lastOffset_(gPages->Height() - kContent.Height) {}
  void ComposeNextFrame() {
    UINT64 offset = step_ * UI_SCROLL_STEP % (lastOffset_ + UI_SCROLL_STEP);
    UiDrawTabBar(ScreenBench::FormSet(0), ScreenBench::FormSet(1 + step_ % 3));
    UiDrawContent(&view_, &offset);
    ++step_;
  }

 private:
  UI_FORM_VIEW view_;
  UINT64 lastOffset_;
  UINT64 step_ = 0;
};

// Composed and the whole back buffer presented with the pointer, as after every change.
void BM_ComposeAndPresentScreen(benchmark::State& state) {
  Composer composer;
  UiNotePointerImage(kPointerX, kPointerY, TRUE);
  for (auto _ : state) {
    composer.ComposeNextFrame();
    UiPresentScreen(TRUE);
    benchmark::ClobberMemory();
  }
  ReportFrames(state, kScreenBytes);
}

// The composing share of the above, with nothing presented.
void BM_ComposeScreen(benchmark::State& state) {
  Composer composer;
  for (auto _ : state) {
    composer.ComposeNextFrame();
    benchmark::ClobberMemory();
  }
  ReportFrames(state, kScreenBytes);
}

// Arg: 1 with the pointer image, 0 without.
void BM_PresentFullScreen(benchmark::State& state) {
  const BOOLEAN showPointer = state.range(0) != 0;
  UiNotePointerImage(kPointerX, kPointerY, showPointer);
  for (auto _ : state) {
    UiPresentScreen(showPointer);
    benchmark::ClobberMemory();
  }
  ReportFrames(state, kScreenBytes);
}

// A partial rectangle goes to the display straight from the back buffer.
void BM_PresentContentRect(benchmark::State& state) {
  UiNotePointerImage(kPointerX, kPointerY, TRUE);
  for (auto _ : state) {
    UiPresent(TRUE, mScreen->BackBuffer.Pixels, kContent.Column, kContent.Row, kContent.Column, kContent.Row,
              kContent.Width, kContent.Height, kBackBufferDelta);
    benchmark::ClobberMemory();
  }
  ReportFrames(state, kContentBytes);
}

void BM_MemcpyFullScreen(benchmark::State& state) { Memcpy(state, kScreenBytes); }
void BM_MemcpyContentRect(benchmark::State& state) { Memcpy(state, kContentBytes); }

BENCHMARK(BM_MemcpyFullScreen);
BENCHMARK(BM_ComposeAndPresentScreen);
BENCHMARK(BM_ComposeScreen);
BENCHMARK(BM_PresentFullScreen)->ArgName("pointer")->Arg(1)->Arg(0);
BENCHMARK(BM_MemcpyContentRect);
BENCHMARK(BM_PresentContentRect);

// Before timing: one composed frame presented without the pointer must be on the display
// pixel for pixel, so that no case times a present that shows nothing.
bool DisplayShowsBackBuffer(const ScreenBench& bench) {
  UI_FORM_VIEW view = gPages->View();
  UINT64 offset = UI_SCROLL_STEP;
  UiDrawTabBar(ScreenBench::FormSet(0), nullptr);
  UiDrawContent(&view, &offset);
  UiPresentScreen(FALSE);
  const std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> shown = bench.DisplayPixels();
  if (shown.size() != size_t{kScreenWidth} * kScreenHeight) return false;
  for (size_t i = 0; i < shown.size(); ++i) {
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& a = shown[i];
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& b = mScreen->BackBuffer.Pixels[i];
    if (a.Blue != b.Blue || a.Green != b.Green || a.Red != b.Red) return false;
  }
  return true;
}

}  // namespace
}  // namespace screenbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    screenbench::ScreenBench bench;
    screenbench::FormPages pages;
    screenbench::gPages = &pages;
    if (!screenbench::DisplayShowsBackBuffer(bench)) {
      std::cerr << "setup_ui_screen_bench: the presented frame differs from the back buffer\n";
      return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    screenbench::gPages = nullptr;
  } catch (const std::exception& error) {
    std::cerr << "setup_ui_screen_bench: " << error.what() << "\n";
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
