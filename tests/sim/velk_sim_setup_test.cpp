// Setup as velk-sim enters it with the product drivers (--setup): the four form sets as
// tabs with their forms, on the graphics output and on the text console, and leaving with
// the exit question's "Yes" saves and resets the machine; and the setup UI's password
// prompt as the first dialog of a text-console boot.
#include <cctype>

#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

class VelkSimSetup : public VelkSimRunner {
 protected:
  // The terminal output of --text without its escape sequences (ESC [ parameters letter).
  static std::string PlainText(const std::string& terminal) {
    std::string text;
    for (size_t i = 0; i < terminal.size(); ++i) {
      if (terminal[i] == '\x1b' && i + 1 < terminal.size() && terminal[i + 1] == '[') {
        i += 2;
        while (i < terminal.size() && !std::isalpha(static_cast<unsigned char>(terminal[i]))) ++i;
        continue;
      }
      text += terminal[i];
    }
    return text;
  }
  std::string Trace() const { return ReadFile(work_ / "trace.txt"); }
};

TEST_F(VelkSimSetup, ShowsTheFormSetsAsTabsOnTheTextConsole) {
  RunResult r = Run({"boot", "--setup", "--text", "--keys", "wait 1s Right wait 1s"});
  EXPECT_EQ(r.status, 3) << "the script ran out inside setup" << r.err;
  const std::string text = PlainText(r.out);
  EXPECT_NE(text.find(">UEFI Drivers       Advanced           Security           Main"), std::string::npos) << text;
  EXPECT_NE(text.find(">[3rd Party Option ROM Management]"), std::string::npos) << text;
  // Right moves to the next tab and its first entry takes the focus.
  EXPECT_NE(text.find("  UEFI Drivers      >Advanced"), std::string::npos) << text;
  EXPECT_NE(text.find(">[Display Language]"), std::string::npos) << text;
}

TEST_F(VelkSimSetup, SystemInformationShowsTheMachinesSmbiosValues) {
  RunResult r = Run({"boot", "--setup", "--text", "--keys", "wait 1s Left wait 1s Enter wait 1s"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string text = PlainText(r.out);
  // The default machine's SMBIOS records, filled into the form's strings at boot.
  EXPECT_NE(text.find("Product Name                                Velk Book 14"), std::string::npos) << text;
  EXPECT_NE(text.find("System BIOS                                 VK1"), std::string::npos) << text;
}

TEST_F(VelkSimSetup, SystemInformationShowsTheSmbiosTableOfTheDescription) {
  const fs::path config = work_ / "platform.json";
  std::ofstream(config) << R"({"smbios": [
      {"type": 0, "handle": 0, "length": 26, "strings": {"4": "Velk", "5": "VK2 2.00.00", "8": "01/02/2027"}},
      {"type": 1, "handle": 1, "length": 27,
       "strings": {"4": "Velk", "5": "Velk Book 16 Studio", "7": "VK7654321", "25": "VB16-0002", "26": "Velk Book"}},
      {"type": 4, "handle": 32, "length": 48, "strings": {"4": "CPU 1", "7": "Velk", "16": "Velk V9 Processor"},
       "dwords": {"8": 1649}, "words": {"20": 5000, "22": 3100}, "bytes": {"5": 3}}]})";
  RunResult r = Run({"boot", "--setup", "--text", "--config", config.string(), "--keys", "wait 1s Left wait 1s Enter wait 1s"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string text = PlainText(r.out);
  for (const char* line : {"Product Name                                Velk Book 16 Studio",
                           "Processor 1                                 Velk V9 Processor",
                           "Processor Speed                             3100 MHz",
                           "System BIOS                                 VK2 2.00.00  01/02/2027",
                           "Serial Number                               VK7654321"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(VelkSimSetup, OpeningAFormRedrawsTheGraphicsOutput) {
  const std::string tabs = (work_ / "tabs.png").string();
  const std::string form = (work_ / "form.png").string();
  EXPECT_EQ(Run({"boot", "--setup", "--keys", "wait 1s", "--screenshot", tabs}).status, 3);
  EXPECT_EQ(Run({"boot", "--setup", "--keys", "wait 1s Left wait 1s Enter wait 1s", "--screenshot", form}).status, 3);
  ASSERT_TRUE(fs::exists(tabs) && fs::exists(form));
  EXPECT_NE(ReadFile(tabs), ReadFile(form)) << "the System Information form replaced the first tab's page";
}

TEST_F(VelkSimSetup, APasswordPromptLeftUnansweredEndsTheRunWhenTheScriptDoes) {
  // Security > Create BIOS Administrator Password: the prompt polls the keyboard between stalls.
  RunResult r = Run({"boot", "--setup", "--text", "--keys", "wait 1s Right Right wait 1s Enter wait 1s"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(PlainText(r.out).find("Enter BIOS Administrator Password"), std::string::npos);
}

TEST_F(VelkSimSetup, WithEightFormSetsTheTextConsolesTabRowKeepsTheCurrentTabOnIt) {
  // The product's four form sets and the four of the form-set test driver.
  const fs::path drivers = work_ / "drivers";
  fs::create_directories(drivers);
  for (const char* image : {"SetupUiDxe.so", "SetupFormsDxe.so"})
    fs::create_symlink(build_ / "drivers" / image, drivers / image);
  fs::create_symlink(build_ / "test-drivers" / "FormSetTestDriver.so", drivers / "FormSetTestDriver.so");
  RunResult r = Run({"boot", "--setup", "--text", "--drivers", drivers.string(), "--keys", "wait 1s Left wait 1s"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string text = PlainText(r.out);
  // First the first four with a triangle pointing to the rest; Left wraps to the last tab.
  EXPECT_NE(text.find(" >Main               Advanced           Boot               Dynamic             \u25BA"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\u25C4 UEFI Drivers       Advanced           Security          >Main "), std::string::npos)
      << text;
}

TEST_F(VelkSimSetup, LongPromptsOnTheTextConsoleEndInAnEllipsisBeforeTheirValue) {
  // Advanced > System Options.
  RunResult r = Run({"boot", "--setup", "--text", "--keys", "wait 1s Right wait 1s Down Down Enter wait 1s"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string text = PlainText(r.out);
  EXPECT_NE(text.find(" All Drives under the Volume Management D... [Disable]"), std::string::npos) << text;
  EXPECT_NE(text.find(" Volume Management Device                    [Disable]"), std::string::npos) << text;
}

TEST_F(VelkSimSetup, ANumberEditedOnTheTextConsoleKeepsItsMarkerShowsACursorAndRefusesTooLargeValues) {
  // Advanced > Boot Options > Start-up Menu Hint Time (0 to 60): "19", then a 9 that would make 199.
  RunResult r = Run({"boot", "--setup", "--text", "--keys",
                     "wait 1s Right wait 1s Down Enter wait 1s Enter wait 1s \"19\" wait 1s \"9\" wait 1s Enter wait 1s"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::string text = PlainText(r.out);
  const std::string edited = ">Start-up Menu Hint Time (sec.)              [ 19]";
  EXPECT_NE(text.find(edited), std::string::npos) << "the marker stays while the number is edited\n" << text;
  // The console cursor stands on row 3, column 49 (the "]" after the digits) and is shown.
  EXPECT_NE(r.out.find("\x1b[4;50H\x1b[?25h"), std::string::npos);
  const size_t message = text.find("Maximum Value =  60");
  ASSERT_NE(message, std::string::npos) << text;
  EXPECT_NE(text.find(edited, message), std::string::npos) << "after OK the editor shows 19 again";
  EXPECT_EQ(text.find("[199]"), std::string::npos);
}

TEST_F(VelkSimSetup, APasswordPromptAsTheBootsFirstDialogShowsOnTheTextConsole) {
  // The setup UI and a driver that asks for a password at entry; its link's name makes it
  // load after the setup UI.
  const fs::path drivers = work_ / "drivers";
  fs::create_directories(drivers);
  fs::create_symlink(build_ / "drivers" / "SetupUiDxe.so", drivers / "SetupUiDxe.so");
  fs::create_symlink(build_ / "test-drivers" / "password-prompt" / "PasswordPromptProbe.so",
                     drivers / "ZPasswordPromptProbe.so");
  const std::string state = (work_ / "state").string();
  RunResult r = Run({"--state", state, "boot", "--text", "--drivers", drivers.string(), "--keys",
                     "wait 1s \"abc\" wait 1s Enter"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = PlainText(r.out);
  const size_t title = text.find("Enter password");
  ASSERT_NE(title, std::string::npos) << text;
  EXPECT_NE(text.find("***", title), std::string::npos) << text;
  // The cursor is shown after the three stars of row 10.
  EXPECT_NE(r.out.find("\x1b[11;4H\x1b[?25h"), std::string::npos);
  // The prompt ended with EFI_SUCCESS and three characters.
  RunResult outcome = Run({"--state", state, "vars", "get", "PasswordPromptOutcome", "--guid",
                           "7D3C5A10-94E2-4B7F-A13D-2C6E80519F44"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\n00000000000000000300"), std::string::npos) << outcome.out;
}

TEST_F(VelkSimSetup, YesToTheExitQuestionSavesAndResets) {
  const std::string state = (work_ / "state").string();
  RunResult r = Run({"--state", state, "--trace", (work_ / "trace.txt").string(), "boot", "--setup", "--keys",
                     "wait 1s Esc wait 1s Up Up Enter wait 1s"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.LastLine(), "reset: cold");
  const std::string trace = Trace();
  EXPECT_NE(trace.find("install SETUP_ENTER_EVENT on"), std::string::npos) << "setup entered";
  EXPECT_NE(trace.find("install SETUP_SAVED_EVENT on"), std::string::npos) << "settings saved";
  EXPECT_EQ(trace.find("signal-group ready-to-boot"), std::string::npos) << "setup ends the boot before ready-to-boot";
}

}  // namespace
