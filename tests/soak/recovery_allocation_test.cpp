// A whole recovery from the local "RK_AED" volume with the product drivers, with one of the
// allocations made after end of DXE failing: the run may still boot the agent, or it ends
// with a recovery status recorded and the machine reset (or waiting on its failure screen),
// or, when the decision itself could not be made, the request stays for the next boot; it
// never crashes and never drops a due recovery without saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "sim/machine.h"
#include "tests/sim/velk_sim_runner.h"
#include "velk/os_recovery.h"

namespace {

using namespace velk_sim_test;

constexpr int kShards = 4;
constexpr size_t kPoints = 28;  // spread evenly over the run's allocations, each shard a quarter

struct EndOfDxeArm {
  host::Platform* platform;
  std::optional<size_t> failing;
  size_t askedAtEndOfDxe = 0;
};

VOID EFIAPI ArmAtEndOfDxe(EFI_EVENT, VOID* context) {
  auto* arm = static_cast<EndOfDxeArm*>(context);
  arm->askedAtEndOfDxe = arm->platform->AllocationsAsked();
  arm->platform->FailAllocationAfter(arm->failing);
}

struct RunEnd {
  sim::BootOutcome outcome;
  size_t asked = 0;  // allocations asked for after end of DXE
  bool agentRan = false;
  bool statusRecorded = false;  // "OsRecoveryStatus" holds a failure
  bool requestKept = false;     // "OsRecoveryNeeded" is still there for the next boot
  size_t badFrees = 0;
};

class RecoveryAllocation : public VelkSimRunner, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    VelkSimRunner::SetUp();
    const fs::path content = work_ / "content";
    fs::create_directories(content / "efi" / "boot");
    fs::copy_file(build_ / "test-drivers" / "RecoveryAgentProbe.so", content / "efi" / "boot" / "bootx64.efi");
    const std::string sign = Quote((build_ / "tools" / "sign" / "velk-sign").string());
    const std::string key = Quote((build_ / "test-keys" / "recovery_signing_key.pem").string());
    ASSERT_EQ(Shell(sign + " sign " + Quote(content.string()) + " " + key + " 7", work_).status, 0);
    ASSERT_EQ(Shell(sign + " pubkey " + key + " " + Quote((work_ / "key.bin").string()), work_).status, 0);
    const std::string image = Quote((work_ / "rk_aed.img").string());
    ASSERT_EQ(Shell("mkfs.fat -C -n RK_AED " + image + " 65536", work_).status, 0);
    ASSERT_EQ(Shell("mcopy -s -i " + image + " " + Quote((content / "efi").string()) + " " +
                        Quote((content / "recovery.mft").string()) + " " + Quote((content / "recovery.sig").string()) +
                        " ::",
                    work_)
                  .status,
              0);
    std::ofstream(work_ / "platform.json") << R"({"volumes": [{"image": "rk_aed.img"}],
      "recovery": {"agentSource": {"signingKey": "key.bin"}, "configFlags": "0C00000000000000"}})";
    for (const auto& entry : fs::directory_iterator(build_ / "drivers"))
      if (entry.path().extension() == ".so") drivers_.push_back(entry.path());
    std::sort(drivers_.begin(), drivers_.end());
  }

  RunEnd RunRecovery(std::optional<size_t> failing) {
    const fs::path state = work_ / "state";
    fs::remove_all(state);
    EXPECT_EQ(Run({"--state", state.string(), "vars", "set", "VelkCpr", "--guid",
                   "FB3B9ECE-4ABA-4933-B49D-B4D67D892351", "--hex", "01000000"}).status, 0);
    EXPECT_EQ(Run({"--state", state.string(), "vars", "set", "OsRecoveryNeeded", "--guid",
                   "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0", "--hex", "01"}).status, 0);
    sim::MachineSetup setup;
    setup.stateDir = state;
    setup.driverImages = drivers_;
    setup.description = sim::LoadPlatformDescription(work_ / "platform.json");
    setup.script = host::ParseInputScript("wait 5s");
    setup.traceFile = work_ / "trace.txt";
    std::ostringstream log;
    RunEnd end;
    {
      sim::Machine machine(setup, log);
      EndOfDxeArm arm{&machine.Platform(), failing};
      EFI_EVENT event = nullptr;
      EXPECT_EQ(machine.Platform().BootServices()->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ArmAtEndOfDxe,
                                                                  &arm, &EFI_END_OF_DXE_EVENT_GROUP_GUID, &event),
                EFI_SUCCESS);
      end.outcome = machine.RunToReadyToBoot();
      if (end.outcome.end == sim::BootOutcome::End::Normal) end.outcome = machine.RunBootManager();
      machine.Platform().FailAllocationAfter(std::nullopt);
      end.asked = machine.Platform().AllocationsAsked() - arm.askedAtEndOfDxe;
      end.badFrees = machine.Platform().BadFrees();
    }
    end.agentRan = ReadFile(work_ / "trace.txt").find("start-image \\efi\\boot\\bootx64.efi") != std::string::npos;
    const RunResult status = Run({"--state", state.string(), "vars", "get", "OsRecoveryStatus", "--guid",
                                  "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0"});
    end.statusRecorded = status.status == 0;
    end.requestKept = Run({"--state", state.string(), "vars", "get", "OsRecoveryNeeded", "--guid",
                           "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0"}).status == 0;
    return end;
  }

  std::vector<fs::path> drivers_;
};

TEST_P(RecoveryAllocation, AFailedAllocationEndsInAStatusOrStillRecovers) {
  const RunEnd clean = RunRecovery(std::nullopt);
  ASSERT_EQ(clean.outcome.end, sim::BootOutcome::End::Reset);
  ASSERT_TRUE(clean.agentRan);
  ASSERT_FALSE(clean.statusRecorded);
  ASSERT_GT(clean.asked, 0u);
  size_t swept = 0;
  // The points: spread evenly, and the last ones (those of the ready-to-boot phase) in shard 0.
  std::vector<size_t> points;
  for (size_t i = GetParam(); i < kPoints; i += kShards) points.push_back(i * clean.asked / kPoints);
  if (GetParam() == 0)
    for (size_t n = clean.asked - std::min<size_t>(clean.asked, 5); n < clean.asked; ++n) points.push_back(n);
  for (size_t n : points) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(clean.asked) + " after end of DXE fails");
    const RunEnd failed = RunRecovery(n);
    ++swept;
    EXPECT_EQ(failed.badFrees, 0u);
    EXPECT_NE(failed.outcome.end, sim::BootOutcome::End::Normal) << "a recovery that was due neither ran nor failed";
    if (!failed.agentRan) {
      EXPECT_TRUE(failed.statusRecorded || failed.requestKept)
          << "the agent did not run, no failure was recorded and the request is gone";
    }
  }
  std::printf("%zu of %zu allocation points swept\n", swept, clean.asked);
}

INSTANTIATE_TEST_SUITE_P(Shards, RecoveryAllocation, ::testing::Range(0, kShards));

}  // namespace
