// The references the benches run beside their cases in the same program: a memcpy of a
// given number of bytes, and zeroing fresh pages as firmware memory comes to a driver.
#pragma once
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

inline void MemcpyBytes(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Fresh pages each time (mapped outside the timing), as a RAM disk gets them from AllocatePages.
inline void MemsetFreshPages(benchmark::State& state, size_t bytes) {
  for (auto _ : state) {
    state.PauseTiming();
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    state.ResumeTiming();
    std::memset(memory, 0, bytes);
    benchmark::DoNotOptimize(memory);
    benchmark::ClobberMemory();
    state.PauseTiming();
    munmap(memory, bytes);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace bench
