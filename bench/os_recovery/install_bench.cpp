// A whole recovery install as velk-sim runs it with the product drivers: a signed payload of
// 256 MiB in files of mixed sizes on the "RK_AED" volume is verified, put on the 1 GiB RAM
// disk, read back and checked, and the agent booted. Beside it in the same run: SHA-256 of
// the same bytes, and zeroing 1 GiB of fresh memory (what the RAM disk costs at the least).
// The ratio of install to SHA-256 throughput is printed at the end.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/references.h"
#include "platform/host/crypto/crypto_service.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kPayloadBytes = size_t(256) << 20;
constexpr size_t kDiskBytes = size_t(1) << 30;
// File sizes in turn: many small files, some middling, a few large ones.
constexpr size_t kSizes[] = {2 << 10, 16 << 10, 100 << 10, 700 << 10, 3 << 20, 24 << 20};

std::string Quote(const std::string& s) { return "'" + s + "'"; }
void Must(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "install bench: failed: %s\n", command.c_str());
    std::exit(1);
  }
}

struct Payload {
  fs::path dir;
  std::vector<std::vector<uint8_t>> files;  // the payload's bytes, for the SHA-256 case
  size_t bytes = 0;
  size_t count = 0;

  explicit Payload(size_t target) {
    dir = fs::temp_directory_path() /
          ("velk-install-bench-" + std::to_string(::getpid()) + "-" + std::to_string(target));
    fs::remove_all(dir);
    const fs::path content = dir / "content";
    fs::create_directories(content / "efi" / "boot");
    fs::copy_file(VELK_AGENT_PROBE, content / "efi" / "boot" / "bootx64.efi");
    std::mt19937_64 random(7);
    for (size_t i = 0; bytes < target; ++i) {
      std::vector<uint8_t> data(std::min(kSizes[i % std::size(kSizes)], target - bytes));
      for (size_t at = 0; at + 8 <= data.size(); at += 8) {
        const uint64_t word = random();
        std::memcpy(data.data() + at, &word, 8);
      }
      const fs::path file = content / ("part" + std::to_string(i % 8)) / ("file" + std::to_string(i) + ".bin");
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
      bytes += data.size();
      files.push_back(std::move(data));
    }
    count = files.size() + 1;
    const std::string sign = Quote(VELK_SIGN);
    Must(sign + " sign " + Quote(content.string()) + " " + Quote(VELK_SIGNING_KEY) + " 7");
    Must(sign + " pubkey " + Quote(VELK_SIGNING_KEY) + " " + Quote((dir / "key.bin").string()));
    const std::string image = (dir / "rk_aed.img").string();
    const size_t kib = (bytes + (64 << 20)) >> 10;
    Must("mkfs.fat -C -F 32 -n RK_AED " + Quote(image) + " " + std::to_string(kib));
    Must("cd " + Quote(content.string()) + " && mcopy -s -i " + Quote(image) + " * ::");
    std::ofstream(dir / "platform.json") << R"({"volumes": [{"image": "rk_aed.img"}],
      "recovery": {"agentSource": {"signingKey": "key.bin"}, "configFlags": "0C00000000000000"}})";
    Sim("vars set VelkCpr --guid FB3B9ECE-4ABA-4933-B49D-B4D67D892351 --hex 01000000");
  }
  ~Payload() { fs::remove_all(dir); }

  int Sim(const std::string& args) const {
    const std::string command = "cd " + Quote(dir.string()) + " && " + Quote(VELK_SIM) + " --state st " + args +
                                " >" + Quote((dir / "out.txt").string()) + " 2>&1";
    return std::system(command.c_str());
  }
};

std::map<std::string, double> gCpuSeconds;  // per case: the simulator's processor time per run

Payload& TheMany() {
  static Payload payload(kPayloadBytes);
  return payload;
}
// The agent alone: what a recovery costs whatever it installs (start-up, the RAM disk).
Payload& TheAgentAlone() {
  static Payload payload(0);
  return payload;
}

// The operating system asks for a recovery; the boot installs the payload and ends in a reset.
double ChildCpuSeconds() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void RunRecovery(benchmark::State& state, Payload& payload, const char* name) {
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    payload.Sim("vars set OsRecoveryNeeded --guid B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0 --hex 01");
    const double before = ChildCpuSeconds();
    state.ResumeTiming();
    const int status = payload.Sim("--config platform.json boot");
    state.PauseTiming();
    cpu += ChildCpuSeconds() - before;
    std::ifstream out(payload.dir / "out.txt");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    if (status != 0 || text.find("reset: cold") == std::string::npos) state.SkipWithError("the recovery failed");
    // The variables hold no trace of the run: the next one starts the same way.
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.bytes));
  state.counters["files"] = double(payload.count);
  // The simulator's processor time (user and system) per run: steadier than the wall clock on a busy machine.
  state.counters["cpu_s"] = cpu / double(state.iterations());
  gCpuSeconds[name] = cpu / double(state.iterations());
}
void BM_RecoveryInstall(benchmark::State& state) { RunRecovery(state, TheMany(), "BM_RecoveryInstall"); }
BENCHMARK(BM_RecoveryInstall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
void BM_RecoveryAgentAlone(benchmark::State& state) { RunRecovery(state, TheAgentAlone(), "BM_RecoveryAgentAlone"); }
BENCHMARK(BM_RecoveryAgentAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sha256Payload(benchmark::State& state) {
  Payload& payload = TheMany();
  for (auto _ : state)
    for (const auto& file : payload.files) benchmark::DoNotOptimize(host::Sha256(file.data(), file.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.bytes));
}
BENCHMARK(BM_Sha256Payload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Memset1GiB(benchmark::State& state) { bench::MemsetFreshPages(state, kDiskBytes); }
BENCHMARK(BM_Memset1GiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Keeps the mean real time per case for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;  // ms -> s
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& s = reporter.seconds_;
  auto at = [&](const char* name) { return s.count(name) ? s.at(name) : 0.0; };
  const double install = at("BM_RecoveryInstall"), alone = at("BM_RecoveryAgentAlone"), sha = at("BM_Sha256Payload");
  if (install > 0 && sha > 0) {
    std::printf("\nrecovery of 256 MiB %.3f s, of the agent alone %.3f s, SHA-256 of the 256 MiB %.3f s, "
                "memset 1 GiB %.3f s\n", install, alone, sha, at("BM_Memset1GiB"));
    std::printf("install throughput = %.2fx SHA-256's (whole run); %.2fx for the payload alone (run less "
                "the agent-alone run)\n", sha / install, install > alone ? sha / (install - alone) : 0.0);
  }
  double cpuInstall = 0, cpuAlone = 0;
  for (const auto& [name, seconds] : gCpuSeconds) {
    if (name.rfind("BM_RecoveryInstall", 0) == 0) cpuInstall = seconds;
    if (name.rfind("BM_RecoveryAgentAlone", 0) == 0) cpuAlone = seconds;
  }
  if (cpuInstall > cpuAlone && sha > 0)
    std::printf("processor time: recovery of 256 MiB %.3f s, of the agent alone %.3f s: the payload's share "
                "%.3f s = %.2fx SHA-256's throughput\n", cpuInstall, cpuAlone, cpuInstall - cpuAlone,
                sha / (cpuInstall - cpuAlone));
  benchmark::Shutdown();
  return 0;
}
