// Creating the recovery RAM-disk volume against zeroing 1 GiB of fresh memory, and writing a
// 256 MiB file onto it through EFI_FILE_PROTOCOL against copying 256 MiB.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/references.h"
#include "lib/globals.h"
#include "os_recovery/disk/ram_disk.h"
#include "platform/host/platform.h"
#include "platform/host/storage/storage_stack.h"

namespace {

constexpr size_t kDiskBytes = size_t(1) << 30;
constexpr size_t kFileBytes = size_t(256) << 20;
// Must divide kFileBytes exactly, since the write loop always passes a full chunk from the source:
// 256 writes of 1 MiB.
constexpr size_t kWriteChunk = size_t(1) << 20;

struct RecoveryPlatform {
  RecoveryPlatform() : platform(std::make_unique<host::Platform>()) {
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
    stack = host::InstallStorageStack(*platform);
  }
  // The explicit resets let the last call run after the platform is gone; members would otherwise
  // be destroyed only after this body. That call replaces the library's handle and system table
  // with null, so they don't refer to the destroyed platform.
  ~RecoveryPlatform() {
    stack.reset();
    platform.reset();
    VelkLibInit(nullptr, nullptr);
  }
  std::unique_ptr<host::Platform> platform;
  std::unique_ptr<host::StorageStack> stack;
};

void BM_Memset1GiB(benchmark::State& state) { bench::MemsetFreshPages(state, kDiskBytes); }
BENCHMARK(BM_Memset1GiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CreateRamDiskVolume(benchmark::State& state) {
  // Each iteration gets a new platform, so no volume from an earlier one remains. Starting and
  // destroying it happens with the timer paused.
  for (auto _ : state) {
    state.PauseTiming();
    auto recovery = std::make_unique<RecoveryPlatform>();
    state.ResumeTiming();
    EFI_HANDLE partition = nullptr;
    if (CreateRamDiskVolume(&partition) != EFI_SUCCESS) state.SkipWithError("CreateRamDiskVolume failed");
    state.PauseTiming();
    recovery.reset();
    state.ResumeTiming();
  }
  // Counts the full disk size, whatever creation really writes, so the rate can be set against
  // BM_Memset1GiB.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDiskBytes));
}
BENCHMARK(BM_CreateRamDiskVolume)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Memcpy256MiB(benchmark::State& state) {
  // Both buffers are filled beforehand, so this measures copying without first-use page faults.
  std::vector<uint8_t> source(kFileBytes, 0x5A), target(kFileBytes, 0);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kFileBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_Memcpy256MiB)->Unit(benchmark::kMillisecond);

void BM_WriteFile256MiB(benchmark::State& state) {
  std::vector<uint8_t> source(kFileBytes, 0x5A);
  for (auto _ : state) {
    state.PauseTiming();
    auto recovery = std::make_unique<RecoveryPlatform>();
    EFI_HANDLE partition = nullptr;
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
    EFI_FILE_PROTOCOL* root = nullptr;
    EFI_FILE_PROTOCOL* file = nullptr;
    EFI_BOOT_SERVICES* bs = recovery->platform->BootServices();
    // The chain stops at the first failure, so each protocol pointer is used only after the call
    // that supplies it has succeeded.
    if (CreateRamDiskVolume(&partition) != EFI_SUCCESS ||
        bs->HandleProtocol(partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs)) != EFI_SUCCESS ||
        fs->OpenVolume(fs, &root) != EFI_SUCCESS ||
        root->Open(root, &file, u"\\payload.bin",
                   EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0) != EFI_SUCCESS) {
      state.SkipWithError("no RAM-disk volume");
      break;
    }
    state.ResumeTiming();
    for (size_t done = 0; done < kFileBytes; done += kWriteChunk) {
      // Set anew for each chunk because Write takes the size by pointer and stores the number of
      // bytes written there.
      UINTN size = kWriteChunk;
      if (file->Write(file, &size, source.data() + done) != EFI_SUCCESS) state.SkipWithError("write failed");
    }
    // Closing the file is timed, so data flushed at that point counts as part of the write.
    file->Close(file);
    state.PauseTiming();
    root->Close(root);
    recovery.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_WriteFile256MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
