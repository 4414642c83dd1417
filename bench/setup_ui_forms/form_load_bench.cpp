// UiLoadFormSets followed by laying out every form of the loaded form sets, on the host
// platform with graphics output, the product's font and pictures, and two generated form
// sets published in the HII database.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hii/mFormBench1.h"
#include "hii/mFormBench2.h"
#include "hii/mFormBenchStrings.h"
#include "lib/globals.h"
#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/platform.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/widgets/form_layout.h"
#include "uefi/protocol/hii_database.h"

namespace {

// Throws instead of returning a status; main catches the exception, prints the message and exits
// with 1. The message string is built even when the condition holds.
void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

// A package list of one forms package and the strings.
std::vector<UINT8> PackageList(const UINT8* forms, UINT32 formsSize, UINT8 tag) {
  const EFI_HII_PACKAGE_HEADER end = {sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END};
  // The list is a 20-byte header, the forms package, the strings package and a 4-byte end package.
  // The two arrays are copied as they are, so each must already be a complete package with its own
  // header.
  const UINT32 total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + formsSize + mFormBenchStringsSize + sizeof(end);
  // The tag goes into the first field and the last byte of the GUID, so lists with different tags
  // have different GUIDs. Tag 1 gives a first field of 0x6B1C0E01.
  const EFI_HII_PACKAGE_LIST_HEADER header = {{0x6B1C0E00u + tag, 0x4A31, 0x4E5D, {0x9A, 0x11, 0x2C, 0x7E, 0x5B, 0x90, 0x13, tag}}, total};
  std::vector<UINT8> list(total);
  UINT8* out = list.data();
  std::memcpy(out, &header, sizeof(header));
  // The destination moves on by the size of the part written before it. The last copy only adds an
  // offset, as nothing follows the end package.
  std::memcpy(out += sizeof(header), forms, formsSize);
  std::memcpy(out += formsSize, mFormBenchStrings, mFormBenchStringsSize);
  std::memcpy(out + mFormBenchStringsSize, &end, sizeof(end));
  return list;
}

// Owns the platform for the program's run.
class FormBench {
 public:
  // The order matters: the library gets the system table before gBS is used, and the HII services
  // are installed before the database is looked up and the lists are published. If a step throws,
  // the destructor doesn't run; the members alone are released, graphics first and platform last.
  FormBench() {
    platform_ = std::make_unique<host::Platform>();
    consoles_ = host::InstallConsoles(*platform_);
    graphics_ = host::InstallGraphics(*platform_);
    VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
    host::InstallHiiServices(*platform_);
    Require(!EFI_ERROR(platform_->LoadAndStartDriver(VELK_UI_ASSETS_DRIVER)), "cannot start the UI assets driver");
    // Set before UiBuildScreen so that the screen is built for graphics rather than text.
    mTextMode = FALSE;
    Require(!EFI_ERROR(UiBuildScreen()) && mScreen != nullptr, "cannot build the setup screen");
    VOID* interface = nullptr;
    Require(!EFI_ERROR(gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &interface)), "no HII database");
    auto* database = static_cast<EFI_HII_DATABASE_PROTOCOL*>(interface);
    const std::vector<UINT8> lists[] = {PackageList(mFormBench1, mFormBench1Size, 1),
                                        PackageList(mFormBench2, mFormBench2Size, 2)};
    for (const std::vector<UINT8>& list : lists) {
      EFI_HII_HANDLE handle = nullptr;
      Require(!EFI_ERROR(database->NewPackageList(
                  database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()), nullptr, &handle)),
              "cannot publish a form set");
    }
  }
  // The UI's own resources go first, while the platform they were obtained from still exists. The
  // global output pointer is cleared before graphics_ goes, so it can't be left dangling.
  ~FormBench() {
    UiReleaseFormSets();
    UiReleaseStorage();
    UiFreeScreen();
    UiFreeStagingBuffers();
    UiFreeHitTargets();
    UiUnloadFont();
    mGraphicsOutput = nullptr;
    graphics_.reset();
    consoles_.reset();
    platform_.reset();
  }

 private:
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
};

// Loads the form sets and lays out every form; the statements built.
UINT64 LoadAndLayOut() {
  // Starts each run by releasing the storage of the previous one, so repeated iterations do the
  // same work.
  UiReleaseStorage();
  Require(!EFI_ERROR(UiLoadFormSets()), "no form set loaded");
  UINT64 statements = 0;
  for (UINT32 s = 0; s < mFormSetCount; ++s) {
    for (UINT16 f = 0; f < mFormSets[s]->FormCount; ++f) {
      UI_FORM* form = mFormSets[s]->Forms[f];
      // Success alone isn't enough: the form must also have a visual page, so a layout that
      // produces nothing stops the run instead of being timed.
      Require(!EFI_ERROR(UiLayoutForm(form)) && form->VisualPage.Pixels != nullptr, "a form has no pages");
      statements += form->StatementCount;
    }
  }
  return statements;
}

void BM_LoadFormSetsAndLayOutEveryForm(benchmark::State& state) {
  // One untimed run proves that every statement is built; statement objects include the
  // form markers, so the count is at least the published statements.
  const UINT64 statements = LoadAndLayOut();
  Require(statements >= VELK_BENCH_STATEMENTS, "not every statement was built: " + std::to_string(statements) +
                                                   " of " + std::to_string(VELK_BENCH_STATEMENTS));
  for (auto _ : state) benchmark::DoNotOptimize(LoadAndLayOut());
  state.counters["statements"] = VELK_BENCH_STATEMENTS;
  // kIsRate divides the value by the elapsed seconds, and the division by 1000 turns that into a
  // rate per millisecond. For example, 2000 statements over 50 iterations in 4 s give 100 / 4 =
  // 25. The published count is used, not the larger one that includes form markers.
  state.counters["statements_per_ms"] = benchmark::Counter(
      static_cast<double>(VELK_BENCH_STATEMENTS) * static_cast<double>(state.iterations()) / 1000.0,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadFormSetsAndLayOutEveryForm)->Unit(benchmark::kMillisecond);

// The load alone (compiling, question tables, statement objects), for comparison.
void BM_LoadFormSets(benchmark::State& state) {
  // The same release and load as in LoadAndLayOut, without the layout, so the gap between the two
  // cases is roughly the cost of laying out.
  for (auto _ : state) {
    UiReleaseStorage();
    Require(!EFI_ERROR(UiLoadFormSets()), "no form set loaded");
  }
  state.counters["statements_per_ms"] = benchmark::Counter(
      static_cast<double>(VELK_BENCH_STATEMENTS) * static_cast<double>(state.iterations()) / 1000.0,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadFormSets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    // The benchmarks registered above rely on the global state this object sets up, so it must
    // live until they have all run. It is destroyed when the try block ends, also when a benchmark
    // throws, before the error is printed.
    FormBench bench;
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "setup_ui_forms_bench: %s\n", error.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
