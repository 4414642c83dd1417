// A seeded random soak of the setup: the product drivers booted as velk-sim boots them, the
// setup entered in every boot (graphics or text console), and a long random stream of keys,
// text, pointer moves, clicks, taps and waits played into it. A reset (leaving setup) boots
// the machine again with the rest of the stream, so that the soak goes on across sessions.
//
// It fails on a crash or a sanitizer report (the process dies), on a hang (a watchdog sees
// virtual time stand still), on a boot that ends neither with a reset nor with the stream
// running out, on a bad FreePool, and on pool that piles up during a session: the
// outstanding pool allocations at the moments the setup waits on its top-level form with
// nothing open may not grow as the session goes on.
//
// Repeat a failure with its printed seed: VELK_SOAK_SEED=N [VELK_SOAK_EVENTS=M]
// ./setup_soak_test --gtest_filter='*Text*' (the mode of the failing test).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/host/input/input_script.h"
#include "sim/machine.h"

namespace {

namespace fs = std::filesystem;

// A small generator whose sequence is the same on every host (std distributions are not).
class Random {
 public:
  explicit Random(UINT64 seed) : state_(seed) {}
  UINT64 Next() {
    UINT64 z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  UINT32 Below(UINT32 n) { return static_cast<UINT32>(Next() % n); }
  INT32 Between(INT32 lo, INT32 hi) { return lo + static_cast<INT32>(Below(static_cast<UINT32>(hi - lo + 1))); }

 private:
  UINT64 state_;
};

// One script item of the stream, chosen with weights that keep the user mostly inside the
// forms: navigation keys are common, leaving keys (Esc, F10) rarer, and an exit question
// is answered by whatever comes next (Enter on its default button stays in setup). Without
// `leaving` there are no Esc and F10, and no tab keys either, so that a burst stays on the
// tab it starts on as far as the keyboard goes.
std::string RandomItem(Random& r, int width, int height, bool leaving) {
  static const char* const kNavigation[] = {"Up", "Down", "Up", "Down", "Left", "Right", "Tab", "Enter", "Enter",
                                            "PgUp", "PgDn", "Home", "End", "Space", "Backspace", "Del", "Ins"};
  static const char* const kRare[] = {"Esc", "Esc", "F10", "F1", "F2", "F3", "F4", "F5", "F6", "F9", "F12"};
  static const char* const kText[] = {"\"a\"", "\"Z\"", "\"7\"", "\"-\"", "\"+\"", "\"/\"", "\"abc\"", "\"12\"",
                                      "\"\\t\"", "\"\xC3\xA9\"", "\" \""};
  const UINT32 pick = r.Below(100);
  if (pick < 45) {
    const std::string key = kNavigation[r.Below(std::size(kNavigation))];
    return leaving || (key != "Left" && key != "Right" && key != "Tab") ? key : "Down";
  }
  if (pick < 52) {
    const char* key = kRare[r.Below(std::size(kRare))];
    return leaving || (std::string(key) != "Esc" && std::string(key) != "F10") ? key : "F1";
  }
  if (pick < 60) {
    const std::string text = kText[r.Below(std::size(kText))];
    return leaving || text != "\"\\t\"" ? text : "\"a\"";
  }
  if (pick < 70) return "move " + std::to_string(r.Between(0, width - 1)) + " " + std::to_string(r.Between(0, height - 1));
  if (pick < 74) return "rmove " + std::to_string(r.Between(-60, 60)) + " " + std::to_string(r.Between(-60, 60));
  if (pick < 84) return "click " + std::to_string(r.Between(0, width - 1)) + " " + std::to_string(r.Between(0, height - 1));
  if (pick < 86) return "click";
  if (pick < 88) return "rclick " + std::to_string(r.Between(0, width - 1)) + " " + std::to_string(r.Between(0, height - 1));
  if (pick < 92) return "tap " + std::to_string(r.Between(0, width - 1)) + " " + std::to_string(r.Between(0, height - 1));
  if (pick < 98) return "wait " + std::to_string(r.Between(1, 30) * 50) + "ms";
  if (r.Below(8)) return "wait " + std::to_string(r.Between(2, 12)) + "s";  // countdowns and timeouts
  return "wait " + std::to_string(r.Between(40, 70)) + "s";                 // the clock's minute
}

std::string RandomScript(UINT64 seed, size_t items, int width, int height, bool leaving = true) {
  Random r(seed);
  std::string script;
  for (size_t i = 0; i < items; ++i) script += RandomItem(r, width, height, leaving) + (i % 16 == 15 ? "\n" : " ");
  return script;
}

// Brings the setup back to its top level from wherever a burst left it: Esc closes editors
// and dialogs and leaves sub-forms; at the top Esc asks the exit question, so F10 then asks
// it for sure (a dialog ignores F10) and one more Esc cancels it. A click on the first tab
// (where the 1024 x 768 screen shows it) goes back to it from the tabs the pointer chose;
// the pointer is parked.
const char* const kBackToTop = "Esc*6 F10 wait 500ms Esc click 186 90 wait 500ms move 1 1 wait 3s ";

UINT64 EnvNumber(const char* name, UINT64 fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

// Samples the pool while the firmware waits: every scripted step of virtual time it notes
// the outstanding allocations. Two seconds after the script's last item it ends the boot as
// input that ran out does (rather than letting timers run on for the platform's idle limit).
class PoolSampler : public host::IdleSource {
 public:
  PoolSampler(host::Platform& platform, UINT64 end) : platform_(platform), end_(end), next_(platform.Now()) {
    platform_.AddIdleSource(this);
  }
  ~PoolSampler() override { platform_.RemoveIdleSource(this); }
  std::optional<UINT64> NextDueTime() override { return next_; }
  void Pump(UINT64 now) override {
    if (now > end_) throw host::InputExhausted{};
    samples.push_back({now, platform_.OutstandingPoolAllocations() + platform_.OutstandingPageAllocations()});
    next_ = now + host::kInputStep;
  }
  struct Sample {
    UINT64 time;
    size_t outstanding;
  };
  std::vector<Sample> samples;

 private:
  host::Platform& platform_;
  UINT64 end_;
  UINT64 next_;
};

// Aborts the process, naming the seed, when virtual time stands still for a minute of wall
// clock: a loop that neither waits nor returns.
class Watchdog {
 public:
  explicit Watchdog(std::string what) : what_(std::move(what)), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }
  void Progress(UINT64 now) { now_ = now; }

 private:
  void Watch() {
    UINT64 seen = now_;
    auto since = std::chrono::steady_clock::now();
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (now_ != seen) {
        seen = now_;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
        std::fprintf(stderr, "soak: hang (virtual time stands at %llu for 60 s): %s\n",
                     static_cast<unsigned long long>(seen), what_.c_str());
        std::abort();
      }
    }
  }
  std::string what_;
  std::atomic<UINT64> now_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A sampler that also feeds the watchdog.
class WatchedSampler : public PoolSampler {
 public:
  WatchedSampler(host::Platform& platform, UINT64 end, Watchdog& dog) : PoolSampler(platform, end), dog_(dog) {}
  void Pump(UINT64 now) override {
    PoolSampler::Pump(now);
    dog_.Progress(now);
  }

 private:
  Watchdog& dog_;
};

struct SoakCase {
  const char* mode;
  bool text;
  UINT64 seed;
};

class SetupSoak : public ::testing::TestWithParam<SoakCase> {
 protected:
  void SetUp() override {
    const char* build = std::getenv("VELK_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "VELK_BUILD_DIR must name the build directory";
    for (const auto& entry : fs::directory_iterator(fs::path(build) / "drivers"))
      if (entry.path().extension() == ".so") drivers_.push_back(entry.path());
    std::sort(drivers_.begin(), drivers_.end());
    ASSERT_FALSE(drivers_.empty());
    work_ = fs::temp_directory_path() / ("velk-soak-" + std::to_string(::getpid()) + "-" + GetParam().mode);
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }

  // One boot into setup with the script of `setup`.
  struct Session {
    sim::BootOutcome outcome;
    std::vector<host::InputEvent> rest;  // what a reset left of the script
    std::vector<PoolSampler::Sample> samples;
    UINT64 scriptStart = 0;
  };
  Session RunSession(const sim::MachineSetup& setup, Watchdog& dog) {
    Session session;
    std::ostringstream log;
    sim::Machine machine(setup, log);
    session.scriptStart = machine.Platform().Now();
    const UINT64 end = session.scriptStart + (setup.script.empty() ? 0 : setup.script.back().due) + 2 * 10'000'000;
    {
      WatchedSampler sampler(machine.Platform(), end, dog);
      session.outcome = machine.RunToReadyToBoot();
      session.samples = sampler.samples;
    }
    EXPECT_EQ(log.str().find("--setup"), std::string::npos) << log.str();
    EXPECT_NE(session.outcome.end, sim::BootOutcome::End::Normal) << "setup ended without a reset";
    if (session.outcome.end == sim::BootOutcome::End::Reset) {
      EXPECT_EQ(session.outcome.resetType, EfiResetCold);
      session.rest = machine.RemainingScript();
    }
    EXPECT_EQ(machine.Platform().BadFrees(), 0u) << "memory freed that was not allocated (a double free)";
    return session;
  }

  sim::MachineSetup Setup() const {
    sim::MachineSetup setup;
    setup.stateDir = work_ / "state";
    setup.driverImages = drivers_;
    setup.description = sim::LoadPlatformDescription({});
    setup.requestTextUi = GetParam().text;
    setup.enterSetup = true;
    return setup;
  }
  int Width(const sim::MachineSetup& s) const { return static_cast<int>(s.description.graphicsWidth); }
  int Height(const sim::MachineSetup& s) const { return static_cast<int>(s.description.graphicsHeight); }

  std::string Describe(const char* test, UINT64 seed, size_t items) const {
    return std::string(test) + ", " + GetParam().mode + ", seed " + std::to_string(seed) + ", " +
           std::to_string(items) + " items (repeat: VELK_SOAK_SEED=" + std::to_string(seed) +
           " VELK_SOAK_EVENTS=" + std::to_string(items) + " --gtest_filter='*" + test + "*/" + GetParam().mode + "')";
  }

  std::vector<fs::path> drivers_;
  fs::path work_;
};

constexpr size_t kItemsPerSeed = 1500;
constexpr size_t kItemsPerCycle = 80;
constexpr int kRounds = 6;
constexpr UINT64 kAttempts = 4;

TEST_P(SetupSoak, RandomInput) {
  const UINT64 seed = EnvNumber("VELK_SOAK_SEED", GetParam().seed);
  const size_t items = EnvNumber("VELK_SOAK_EVENTS", kItemsPerSeed);
  const std::string what = Describe("RandomInput", seed, items);
  std::fprintf(stderr, "soak: %s\n", what.c_str());
  SCOPED_TRACE(what);
  sim::MachineSetup setup = Setup();
  const char* given = std::getenv("VELK_SOAK_SCRIPT");  // a script of one's own instead
  setup.script = host::ParseInputScript(given ? given : RandomScript(seed, items, Width(setup), Height(setup)));
  const size_t events = setup.script.size();

  Watchdog dog(what);
  size_t sessions = 0;
  size_t delivered = 0;
  while (!setup.script.empty() && !HasFailure()) {
    ++sessions;
    Session session = RunSession(setup, dog);
    delivered += setup.script.size() - session.rest.size();
    setup.script = std::move(session.rest);
  }
  std::fprintf(stderr, "soak: %zu events in %zu sessions\n", delivered, sessions);
  EXPECT_EQ(delivered, events);
}

// The same burst played again and again from the top level: once the first rounds have
// loaded what the forms they visit keep, later rounds leave no more pool behind.
TEST_P(SetupSoak, RepeatedInputLeavesNoPoolBehind) {
  const size_t items = EnvNumber("VELK_SOAK_EVENTS", kItemsPerCycle);
  const int rounds = static_cast<int>(EnvNumber("VELK_SOAK_ROUNDS", kRounds));
  // A burst may leave setup (an exit item, a reset button); the next seed is tried then.
  for (UINT64 attempt = 0; attempt < kAttempts; ++attempt) {
    const UINT64 seed = EnvNumber("VELK_SOAK_SEED", GetParam().seed * 100 + 1000 + attempt);
    const std::string what = Describe("RepeatedInput", seed, items);
    std::fprintf(stderr, "soak: %s\n", what.c_str());
    SCOPED_TRACE(what);
    sim::MachineSetup setup = Setup();
    const char* given = std::getenv("VELK_SOAK_BURST");  // a burst of one's own instead
    const std::string burst = given ? std::string(given) + " " : RandomScript(seed, items, Width(setup), Height(setup), false);
    if (std::getenv("VELK_SOAK_PRINT")) std::fprintf(stderr, "soak: burst: %s\n", burst.c_str());
    std::string script = "wait 2s ";
    std::vector<UINT64> atTop;  // script times at which a round is back at the top level
    for (int round = 0; round <= rounds; ++round) {
      script += kBackToTop;
      atTop.push_back(host::ParseInputScript(script + "F1").back().due);
      if (round < rounds) script += burst;
    }
    setup.script = host::ParseInputScript(script);

    Watchdog dog(what);
    Session session = RunSession(setup, dog);
    if (HasFailure()) return;
    if (session.outcome.end == sim::BootOutcome::End::Reset) continue;
    std::vector<size_t> outstanding;
    for (UINT64 due : atTop) {
      size_t value = 0;
      for (const PoolSampler::Sample& sample : session.samples)
        if (sample.time < session.scriptStart + due) value = sample.outstanding;
      outstanding.push_back(value);
    }
    std::string seen;
    for (size_t v : outstanding) seen += std::to_string(v) + " ";
    std::fprintf(stderr, "soak: outstanding allocations at the top level after each round: %s\n", seen.c_str());
    // The first rounds load what the forms they reach keep and may end on other statements;
    // later rounds differ only by what is hovered or selected (a picture or two). A leak
    // grows in every round.
    const size_t settled = outstanding[outstanding.size() / 2];
    EXPECT_LE(outstanding.back(), settled + 4) << "pool piles up: " << seen;
    bool growsEveryRound = true;
    for (size_t round = outstanding.size() / 2 + 1; round < outstanding.size(); ++round)
      growsEveryRound = growsEveryRound && outstanding[round] > outstanding[round - 1];
    EXPECT_FALSE(growsEveryRound) << "pool piles up: " << seen;
    return;
  }
  GTEST_SKIP() << "every burst left setup";
}

const SoakCase kCases[] = {
    {"Graphics1", false, 1}, {"Graphics2", false, 2}, {"Graphics3", false, 3}, {"Graphics4", false, 4},
    {"Text1", true, 11},     {"Text2", true, 12},     {"Text3", true, 13},     {"Text4", true, 14},
};
INSTANTIATE_TEST_SUITE_P(Seeds, SetupSoak, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.mode); });

}  // namespace
