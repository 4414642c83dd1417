// How fast the setup screen answers on the product's form catalogue: one Down key on the
// Main form, on the first Advanced form and on the largest form (re-render, compose and
// present, as the main loop does it), and opening the largest form from the form that links
// to it, the first time and again. memcpy of one 1024 x 768 frame runs in the same process,
// and every case reports its time as a multiple of it ("x_frame_copy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/references.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "setup_ui/core/main_loop.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session_launch.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/statement.h"
#include "sim/machine.h"
#include "uefi/ifr.h"

namespace {

// Form set classes of the Main and the Advanced tabs.
constexpr UINT16 kMainClass = 193;
constexpr UINT16 kAdvancedClass = 200;
constexpr size_t kFrameBytes = size_t{1024} * 768 * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

// The median time of one frame copy, measured when the program starts and again beside
// each case; the cases divide by the latest figure.
double gFrameCopyNs = 0;

double MeasureFrameCopyNs() {
  std::vector<UINT8> from(kFrameBytes, 1), to(kFrameBytes);
  std::vector<double> runs;
  for (int round = 0; round < 41; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    runs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void ReportRatio(benchmark::State& state, double nsPerIteration) {
  gFrameCopyNs = MeasureFrameCopyNs();
  state.counters["frame_copy_us"] = gFrameCopyNs / 1000.0;
  state.counters["x_frame_copy"] = nsPerIteration / gFrameCopyNs;
}

// The simulated machine with the setup forms and the UI assets drivers started, and the
// setup UI's own code started in this process, its screen prepared for a session.
class LoopBench {
 public:
  LoopBench() {
    setup_.description = sim::LoadPlatformDescription({});
    setup_.driverImages = {std::string(VELK_DRIVER_DIR) + "/UiAssetsDxe.so",
                           std::string(VELK_DRIVER_DIR) + "/SetupFormsDxe.so"};
    machine_ = std::make_unique<sim::Machine>(setup_, log_);
    Require(machine_->RunToReadyToBoot().end == sim::BootOutcome::End::Normal, "the machine did not boot: " + log_.str());
    host::Platform& platform = machine_->Platform();
    VelkLibInit(platform.FirmwareImageHandle(), platform.SystemTable());
    Require(!EFI_ERROR(DriverMain(platform.FirmwareImageHandle(), platform.SystemTable())), "the setup UI did not start");
    Require(!EFI_ERROR(mLaunchProtocol.PrepareScreen(TRUE)) && mScreen != nullptr && mFormSetCount >= 2,
            "the setup screen or its form sets are missing");
  }

 private:
  std::ostringstream log_;
  sim::MachineSetup setup_;
  std::unique_ptr<sim::Machine> machine_;
};

// Shows Form as the loop does after a form change.
void Show() {
  UiLoopFormSetChange();
  UiLoopFormChange();
  UiLoopRedraw();
}

void ShowTop(UI_FORM_SET* FormSet) {
  UiResetNavigation();
  Require(!EFI_ERROR(UiNavigateTo(FormSet->Forms[0], &FormSet->Guid)), "cannot show a form set's first form");
  Show();
}

UI_FORM_SET* FormSetOfClass(UINT16 Class) {
  for (UINT32 s = 0; s < mFormSetCount; ++s)
    if (mFormSets[s]->Class == Class && mFormSets[s]->FormCount != 0) return mFormSets[s];
  throw std::runtime_error("no form set of class " + std::to_string(Class));
}

// The form with the tallest page once laid out.
UI_FORM* LargestForm() {
  UI_FORM* largest = nullptr;
  for (UINT32 s = 0; s < mFormSetCount; ++s)
    for (UINT16 f = 0; f < mFormSets[s]->FormCount; ++f) {
      UI_FORM* form = mFormSets[s]->Forms[f];
      UiLayoutForm(form);
      if (largest == nullptr || form->VisualPage.Height > largest->VisualPage.Height) largest = form;
    }
  Require(largest != nullptr, "no form");
  return largest;
}

// Opens the largest form as Enter on a link to it does (the link's own part is the
// navigation; the loop's part follows), from the first form of its form set, which is shown.
void OpenLargest(UI_FORM* Largest) {
  const UI_LOOP_PLACE before = UiLoopPlace();
  Require(!EFI_ERROR(UiNavigateTo(Largest, &Largest->FormSet->Guid)), "cannot open the largest form");
  UI_LOOP_STEP step = UiShowActivationOutcome(before);
  while (step != UiStepWait) {
    if (step == UiStepFormSetChange) UiLoopFormSetChange();
    if (step == UiStepFormSetChange || step == UiStepFormChange) UiLoopFormChange();
    step = UiLoopRedraw();
  }
}

void BM_FrameCopy(benchmark::State& state) { bench::MemcpyBytes(state, kFrameBytes); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

enum WhichForm { kMainForm, kAdvancedForm, kLargestForm };

// One Down: the focus moves to the next selectable statement and the screen shows it.
void BM_Down(benchmark::State& state) {
  const auto which = static_cast<WhichForm>(state.range(0));
  UI_FORM* form = nullptr;
  if (which == kLargestForm) {
    UI_FORM* largest = LargestForm();
    ShowTop(largest->FormSet);
    OpenLargest(largest);
    form = UiCurrentForm();
    Require(form == largest, "the largest form did not open");
  } else {
    ShowTop(FormSetOfClass(which == kMainForm ? kMainClass : kAdvancedClass));
    form = UiCurrentForm();
  }
  Require(UiFocusedStatement() != nullptr, "the form has no focus");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    UI_LOOP_STEP step = UiMoveFocusByKey(TRUE, UI_SCROLL_STEP);
    while (step == UiStepRedraw) step = UiLoopRedraw();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  ReportRatio(state, ns / static_cast<double>(state.iterations()));
  state.counters["statements"] = form->StatementCount;
  state.counters["page_rows"] = form->VisualPage.Height;
}
BENCHMARK(BM_Down)->ArgName("form")->Arg(kMainForm)->Arg(kAdvancedForm)->Arg(kLargestForm)->Unit(benchmark::kMicrosecond);

// Down and Up in turn in the middle of the largest form: every key scrolls the view by one
// step, so that the whole content area is drawn again each time. Reported per key.
void BM_ScrollingDownUp(benchmark::State& state) {
  UI_FORM* largest = LargestForm();
  ShowTop(largest->FormSet);
  OpenLargest(largest);
  // Ten Downs into the page, and a view step further each way, the view still within it.
  Require(UiCurrentForm() == largest && UiPageHeight() > UiViewHeight() + 12 * UI_SCROLL_STEP,
          "the largest form is not tall enough (" + std::to_string(UiPageHeight()) + " rows, view " +
              std::to_string(UiViewHeight()) + ")");
  for (int i = 0; i < 10; ++i) {
    UI_LOOP_STEP step = UiMoveFocusByKey(TRUE, UI_SCROLL_STEP);
    while (step == UiStepRedraw) step = UiLoopRedraw();
  }
  UINT64 keys = 0, scrolled = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const BOOLEAN forward : {TRUE, FALSE}) {
      const UINT64 before = mScrollOffset;
      UI_LOOP_STEP step = UiMoveFocusByKey(forward, UI_SCROLL_STEP);
      while (step == UiStepRedraw) step = UiLoopRedraw();
      scrolled += mScrollOffset != before;
      ++keys;
    }
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  Require(scrolled == keys, "a key did not scroll the view");
  ReportRatio(state, ns / static_cast<double>(keys));
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_ScrollingDownUp)->Unit(benchmark::kMicrosecond);

// Opening the largest form (the tallest page). first:1 reloads the form sets before each open
// (untimed), so that every open is the form's first; first:0 opens it again and again.
void BM_OpenLargestForm(benchmark::State& state) {
  const bool first = state.range(0) != 0;
  UI_FORM* largest = LargestForm();
  const EFI_GUID formSetGuid = largest->FormSet->Guid;
  const UINT16 formId = largest->FormId;
  double ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (first) {
      UiResetNavigation();
      UiReleaseStorage();
      Require(!EFI_ERROR(UiLoadFormSets()), "the form sets did not load again");
      UiUpdateScreenSources();  // the tabs name the new form set objects
    }
    UI_FORM_SET* formSet = UiFindFormSet(&formSetGuid);
    Require(formSet != nullptr, "the form set is gone");
    UI_FORM* form = UiFindForm(formSet, formId);
    Require(form != nullptr, "the largest form is gone");
    ShowTop(formSet);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    OpenLargest(form);
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(UiCurrentForm());
  }
  Require(UiCurrentForm() != nullptr && UiCurrentForm()->FormId == formId, "the largest form did not open");
  ReportRatio(state, ns / static_cast<double>(state.iterations()));
  state.counters["statements"] = UiCurrentForm()->StatementCount;
  state.counters["page_rows"] = UiCurrentForm()->VisualPage.Height;
}
BENCHMARK(BM_OpenLargestForm)->ArgName("first")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    LoopBench bench;
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "setup_ui_loop_bench: %s\n", error.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
