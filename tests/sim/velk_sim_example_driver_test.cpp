// The example driver of examples/ as the README's "Add a driver" uses it: loaded with the
// product drivers through --drivers it is a tab of the setup, a change saved there lands in
// its own variable; without it nothing of it is loaded. And what `hii list` says of form
// sets the setup shows or leaves out.
#include <optional>

#include "sim/hii_command.h"
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

constexpr const char* kFormSetGuid = "4F6A1C2E-7B3D-4E59-8A61-2C9D05E73B14";
constexpr const char* kVariableGuid = "9E2B7D40-1C5A-4F83-B627-D1480A9C5E72";

class VelkSimExampleDriver : public VelkSimRunner {
 protected:
  // The product's drivers and the example, as a user puts them together.
  fs::path Drivers() {
    const fs::path drivers = work_ / "drivers";
    fs::create_directories(drivers);
    for (const auto& image : fs::directory_iterator(build_ / "drivers"))
      if (image.path().extension() == ".so") fs::create_symlink(image.path(), drivers / image.path().filename());
    fs::create_symlink(build_ / "examples" / "HelloSetupDxe.so", drivers / "HelloSetupDxe.so");
    return drivers;
  }
  std::string State() const { return (work_ / "state").string(); }
};

TEST_F(VelkSimExampleDriver, IsASetupTabWhoseSavedChangeLandsInItsVariable) {
  const std::string drivers = Drivers().string();
  RunResult list = Run({"hii", "list", "--drivers", drivers});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(std::string(kFormSetGuid) + "  packages: strings,forms,device-path  languages: en-US  "
                                                      "setup tab (class 0xC8)"),
            std::string::npos)
      << list.out;

  // Its tab comes first (its image loads first): Greeting Off -> Short, then Esc and "Yes".
  RunResult setup = Run({"--state", State(), "boot", "--drivers", drivers, "--setup", "--keys",
                         "wait 1s Enter Down Enter Esc Up Up Enter"});
  ASSERT_EQ(setup.status, 0) << setup.err;
  EXPECT_EQ(setup.LastLine(), "reset: cold");
  RunResult get = Run({"--state", State(), "vars", "get", "HelloSetupConfig", "--guid", kVariableGuid});
  ASSERT_EQ(get.status, 0) << get.err;
  // Greeting 1 (saved), Verbose 0, Delay 3 (the compiled default the driver created it with).
  EXPECT_EQ(get.LastLine(), "01000300") << get.out;

  RunResult product = Run({"hii", "list"});
  EXPECT_EQ(product.out.find(kFormSetGuid), std::string::npos) << "the default drivers do not include the example";
}

TEST(HiiList, SaysWhyTheSetupLeavesAFormSetOut) {
  // A forms package: FORM_SET (no class GUIDs), then the class extension when given.
  auto package = [](std::optional<UINT16> formSetClass, bool formSet = true) {
    std::vector<UINT8> p = {0, 0, 0, 0x02};
    if (formSet) {
      std::vector<UINT8> op(23, 0);
      op[0] = 0x0E;
      op[1] = 23 | 0x80;
      p.insert(p.end(), op.begin(), op.end());
    }
    if (formSetClass) {
      const UINT8 ext[] = {0x5F, 21, 0x35, 0x17, 0x0B, 0x0F, 0xA0, 0x87, 0x93, 0x41, 0xB2, 0x66,
                           0x53, 0x8C, 0x38, 0xAF, 0x48, 0xCE, 0x03, static_cast<UINT8>(*formSetClass),
                           static_cast<UINT8>(*formSetClass >> 8)};
      p.insert(p.end(), std::begin(ext), std::end(ext));
    }
    p.push_back(0x29);
    p.push_back(0x02);
    p[0] = static_cast<UINT8>(p.size());
    return p;
  };
  struct Case {
    std::vector<UINT8> bytes;
    const char* verdict;
  } cases[] = {
      {package(0xC9), "setup tab (class 0xC9)"},
      {package(0x01), "not shown by the setup: class 0x01 is none of 0xC1, 0xC2, 0xC8, 0xC9"},
      {package(std::nullopt), "not shown by the setup: the form set gives no class (the setup shows 0xC1, 0xC2, 0xC8, 0xC9)"},
      {package(std::nullopt, false), "not shown by the setup: the forms package has no form set"},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::SetupVerdict(c.bytes), c.verdict);
}

}  // namespace
