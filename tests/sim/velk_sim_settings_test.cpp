// Settings on a new machine, with the product drivers: the state starts with the setup
// variables at their compiled defaults, a change saved in setup is written and survives the
// next boot, the defaults actions of the "Main" form set put the bytes back, and a leftover
// display flag of the wrong size is replaced.
#include <cstddef>

#include "hii/mAdvancedForms_ids.h"
#include "platform/host/setup_services/setup_defaults.h"
#include "sim/setup_form_defaults.h"
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

constexpr const char* kPlatformGuid = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351";
// Advanced > Boot Options > Fast Boot, then Esc Esc and "Yes" to "Save configuration changes?".
constexpr const char* kToggleFastBootAndSave = "Right Down Enter Down Down Enter Esc Esc Up Up Enter";
// Main, up past "Save Changes and Exit" and "Ignore Changes and Exit": "Apply Factory Defaults
// and Exit", then "Yes". One more Up reaches "Apply Custom Defaults and Exit" once it is shown.
constexpr const char* kApplyFactoryDefaults = "Left Up Up Up Enter wait 1s Enter";
constexpr const char* kApplyCustomDefaults = "Left Up Up Up Up Enter wait 1s Enter";

class VelkSimSettings : public VelkSimRunner {
 protected:
  std::string State() const { return (work_ / "state").string(); }

  RunResult Setup(const std::string& keys) { return Run({"--state", State(), "boot", "--setup", "--keys", keys}); }

  // The variable's bytes as `vars get` shows them; empty when it does not exist.
  std::vector<UINT8> Bytes(const std::string& name) {
    RunResult r = Run({"--state", State(), "vars", "get", name, "--guid", kPlatformGuid});
    if (r.status != 0) return {};
    const std::string hex = r.LastLine();
    std::vector<UINT8> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<UINT8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }

  // The standard default image of the store, as the form compiler emitted it for this build.
  static std::vector<UINT8> DefaultImage(const std::u16string& name) {
    for (const host::StoredSetting& s : host::DefaultsFromForms(sim::SetupFormDefaultImages()).initialVariables)
      if (s.name == name) return s.data;
    return {};
  }
};

TEST_F(VelkSimSettings, ASavedChangeIsWrittenKeptAndFactoryDefaultsPutItBack) {
  const std::vector<UINT8> defaults = DefaultImage(u"VELK_BootOptions");
  constexpr size_t kFastBoot = offsetof(VELK_BOOT_OPTIONS, FastBoot);
  ASSERT_EQ(defaults.size(), sizeof(VELK_BOOT_OPTIONS));
  ASSERT_EQ(defaults[kFastBoot], 1) << "Fast Boot is on by default";

  RunResult r = Setup(kToggleFastBootAndSave);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.LastLine(), "reset: cold");
  std::vector<UINT8> toggled = defaults;
  toggled[kFastBoot] = 0;
  EXPECT_EQ(Bytes("VELK_BootOptions"), toggled) << "exactly the Fast Boot byte differs from the defaults";

  // Later boots create only what is missing: the saved setting stays.
  EXPECT_EQ(Run({"--state", State(), "boot"}).status, 0);
  EXPECT_EQ(Bytes("VELK_BootOptions"), toggled);

  r = Setup(kApplyFactoryDefaults);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.LastLine(), "reset: cold");
  EXPECT_EQ(Bytes("VELK_BootOptions"), defaults);
}

TEST_F(VelkSimSettings, ANewStateHoldsEverySetupStoreAtItsDefaultsButThePerBootFlags) {
  ASSERT_EQ(Run({"--state", State(), "boot"}).status, 0);
  RunResult list = Run({"--state", State(), "vars", "list"});
  ASSERT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("VELK_BootOptions  " + std::string(kPlatformGuid) + "  0x00000007 (NV|BS|RT)  6 bytes"),
            std::string::npos) << list.out;
  EXPECT_NE(list.out.find("VELK_SecurityOptions  "), std::string::npos);
  EXPECT_NE(list.out.find("VELK_MUD  20AB3EB1-3C8F-4A4C-B87E-372426066D97  0x00000007"), std::string::npos);
  // The display flags the setup forms driver writes each boot stay volatile.
  EXPECT_EQ(list.out.find("PlatformSupport  "), std::string::npos);
  EXPECT_EQ(list.out.find("SetupMemFlags  "), std::string::npos);
  EXPECT_EQ(Bytes("VELK_SecurityOptions"), DefaultImage(u"VELK_SecurityOptions"));
}

TEST_F(VelkSimSettings, CustomDefaultsSavedInOneBootAreAppliedInALaterOne) {
  // Toggle Fast Boot in the browser, save that as custom defaults (the message that says so is
  // closed with OK), leave without saving.
  RunResult r = Setup("Right Down Enter Down Down Enter Esc Right Right Up Up Up Up Enter wait 1s Enter wait 1s "
                      "Enter wait 1s Esc Esc Up Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<UINT8> defaults = DefaultImage(u"VELK_BootOptions");
  EXPECT_EQ(Bytes("VELK_BootOptions"), defaults) << "the change itself was not saved";

  r = Setup(kApplyCustomDefaults);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.LastLine(), "reset: cold");
  std::vector<UINT8> custom = defaults;
  custom[offsetof(VELK_BOOT_OPTIONS, FastBoot)] = 0;
  EXPECT_EQ(Bytes("VELK_BootOptions"), custom);
}

// A non-volatile "PwDisplay" of the wrong size left by another firmware is replaced at
// start-up: the boot deletes it and writes the volatile two-byte flag, so the state keeps no
// copy of it; one of the right size stays as it is.
TEST_F(VelkSimSettings, AWrongSizeNonVolatileDisplayFlagIsReplacedAndARightSizeOneKept) {
  ASSERT_EQ(Run({"--state", State(), "vars", "set", "PwDisplay", "--guid", kPlatformGuid, "--hex", "010101"}).status, 0);
  ASSERT_EQ(Bytes("PwDisplay"), (std::vector<UINT8>{1, 1, 1}));
  RunResult r = Run({"--state", State(), "--trace", (work_ / "trace").string(), "boot"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Bytes("PwDisplay").empty()) << "the three-byte variable is gone from the state";
  EXPECT_NE(ReadFile(work_ / "trace").find("PwDisplay"), std::string::npos);

  ASSERT_EQ(Run({"--state", State(), "vars", "set", "PwDisplay", "--guid", kPlatformGuid, "--hex", "0100"}).status, 0);
  ASSERT_EQ(Run({"--state", State(), "boot"}).status, 0);
  EXPECT_EQ(Bytes("PwDisplay"), (std::vector<UINT8>{1, 0})) << "a two-byte one is left untouched";
}

}  // namespace
