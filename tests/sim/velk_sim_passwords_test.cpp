// The administrator password as a user keeps it across boots: created in setup and saved,
// changed after a reboot, cleared after another; the Security form offers "Create" or
// "Change" from what the platform stored, and the state directory holds hashes only.
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

class VelkSimPasswords : public VelkSimRunner {
 protected:
  // A setup session on the Security tab with `keys`, saved at the exit question; the machine
  // then boots once more as it would after the reset.
  RunResult SessionOnSecurity(const std::string& keys) {
    return Run({"boot", "--setup", "--text", "--state", State(), "--reboots", "1", "--keys",
                "wait 1s Right Right wait 1s " + keys + " wait 1s Esc wait 500ms Up Up Enter"});
  }
  // The administrator entry of the Security tab, as the last screen of a fresh session shows it.
  std::string AdministratorEntry() {
    RunResult r = Run({"boot", "--setup", "--text", "--state", State(), "--keys", "wait 1s Right Right wait 1s"});
    const std::string create = "[Create BIOS Administrator Password]", change = "[Change BIOS Administrator Password]";
    const size_t created = r.out.rfind(create), changed = r.out.rfind(change);
    if (created == std::string::npos && changed == std::string::npos) return "none";
    return changed == std::string::npos || (created != std::string::npos && created > changed) ? create : change;
  }
  // Neither UTF-16 nor 8-bit copies of the typed passwords are in the state directory.
  void ExpectNoClearText(const std::vector<std::string>& passwords) {
    const std::string stored = ReadFile(work_ / "state" / "variables.bin");
    ASSERT_FALSE(stored.empty());
    for (const std::string& password : passwords) {
      std::string wide;
      for (char c : password) wide += std::string(1, c) + '\0';
      EXPECT_EQ(stored.find(password), std::string::npos) << password;
      EXPECT_EQ(stored.find(wide), std::string::npos) << password;
    }
  }
  std::string State() const { return (work_ / "state").string(); }
};

TEST_F(VelkSimPasswords, CreatedChangedAndClearedAcrossReboots) {
  ASSERT_EQ(AdministratorEntry(), "[Create BIOS Administrator Password]");

  // Create: the password, then the confirmation.
  RunResult created = SessionOnSecurity("Enter wait 500ms \"Abc12345!\" Enter wait 500ms \"Abc12345!\" Enter");
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_NE(created.out.find("reset: cold"), std::string::npos);
  EXPECT_EQ(AdministratorEntry(), "[Change BIOS Administrator Password]");
  ExpectNoClearText({"Abc12345!"});

  // Change: a wrong old password is refused without asking for a new one...
  RunResult wrong = Run({"boot", "--setup", "--text", "--state", State(), "--keys",
                         "wait 1s Right Right wait 1s Enter wait 500ms \"Wrong111!\" Enter wait 1s"});
  EXPECT_NE(wrong.out.find("Invalid Password"), std::string::npos);
  // ...the right one lets the new password replace it.
  RunResult changed = SessionOnSecurity(
      "Enter wait 500ms \"Abc12345!\" Enter wait 500ms \"Xyz98765#\" Enter wait 500ms \"Xyz98765#\" Enter");
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(AdministratorEntry(), "[Change BIOS Administrator Password]");
  ExpectNoClearText({"Abc12345!", "Xyz98765#"});

  // Clear: the old password, then an empty new password and an empty confirmation. The old
  // password of before the change no longer opens it.
  RunResult stale = Run({"boot", "--setup", "--text", "--state", State(), "--keys",
                         "wait 1s Right Right wait 1s Enter wait 500ms \"Abc12345!\" Enter wait 1s"});
  EXPECT_NE(stale.out.find("Invalid Password"), std::string::npos);
  RunResult cleared = SessionOnSecurity("Enter wait 500ms \"Xyz98765#\" Enter wait 500ms Enter wait 500ms Enter");
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_EQ(AdministratorEntry(), "[Create BIOS Administrator Password]");
  ExpectNoClearText({"Abc12345!", "Xyz98765#"});
}

}  // namespace
