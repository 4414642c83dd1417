// Setup as velk-sim enters it with the product drivers (--setup): the four form sets as
// tabs with their forms, on the graphics output and on the text console, and leaving with
// the exit question's "Yes" saves and resets the machine.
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
