// Setup as velk-sim enters it with the product drivers (--setup): the four form sets as
// tabs with their forms, on the graphics output and on the text console, and leaving with
// the exit question's "Yes" saves and resets the machine; and the setup UI's password
// prompt as the first dialog of a text-console boot.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "tests/graphics/picture_regions.h"
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;
using picture::Rect;

// Keys that open Main > Change Date And Time (its date question selected), and that open
// Advanced > Scheduled Power On and check its first box (Sunday), which stays selected.
constexpr const char* kDateAndTimeForm = "wait 1s Left wait 1s Down*3 Enter wait 1s";
constexpr const char* kSundayChecked = "wait 1s Right wait 1s Down*13 Enter wait 1s Enter wait 1s";
// The form's panel in the default 1024 x 768 mode, and a column of it right of every
// prompt and value: that column is the selection bar's blue only on the selected line.
constexpr Rect kFormPanel = {118, 185, 872, 647};
constexpr uint32_t kBarColumn = 860;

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

  // The last frame of a setup run with Keys (which end while setup waits for input).
  RgbImage Screenshot(const std::string& keys) {
    const fs::path png = work_ / "screen.png";
    fs::remove(png);
    const RunResult r = Run({"boot", "--setup", "--keys", keys, "--screenshot", png.string()});
    EXPECT_EQ(r.status, 3) << keys << r.err;
    return ReadRgbPng(png);
  }
  // The selection bar of a page: the selected statement's line.
  static std::optional<Rect> SelectionBar(const RgbImage& screen) {
    return picture::FindBar(screen, kFormPanel, kBarColumn, picture::kSelectionBlue);
  }
  // The line of the same height as Bar, Lines lines below it (above for a negative count).
  static Rect LineBeside(const Rect& bar, int lines) {
    const int top = static_cast<int>(bar.top) + lines * static_cast<int>(bar.Height());
    return {bar.left, static_cast<uint32_t>(top), bar.right, static_cast<uint32_t>(top) + bar.Height()};
  }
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
  const RgbImage tabs = Screenshot("wait 1s");
  const RgbImage form = Screenshot("wait 1s Left wait 1s Enter wait 1s");
  // The first tab's page holds one link, selected: blue text on the first line, nothing below.
  const Rect firstLine = {kFormPanel.left, kFormPanel.top, kFormPanel.left + 300, kFormPanel.top + 24};
  const Rect below = {kFormPanel.left, kFormPanel.top + 30, kFormPanel.left + 300, kFormPanel.bottom - 10};
  EXPECT_GT(picture::CountNear(tabs, firstLine, picture::kSelectionBlue, 60), 100u) << "the selected link";
  EXPECT_EQ(picture::CountDiffering(tabs, below, picture::kWhite), 0u);
  // The System Information form replaced it: black text on its lines, no link left.
  EXPECT_EQ(picture::CountNear(form, firstLine, picture::kSelectionBlue, 60), 0u);
  EXPECT_GT(picture::CountNear(form, below, picture::Rgb{0, 0, 0}, 100), 1000u) << "the form's lines";
}

TEST_F(VelkSimSetup, DateAndTimeValuesShowWhetherTheirLineIsSelectedOrNot) {
  struct Case {
    const char* name;
    std::string keys;
    int otherLine;  // the other question's line, from the selected one
  } cases[] = {
      {"date selected, time not", kDateAndTimeForm, +1},
      {"time selected, date not", std::string(kDateAndTimeForm) + " Down wait 1s", -1},
  };
  for (const Case& c : cases) {
    const RgbImage screen = Screenshot(c.keys);
    const std::optional<Rect> found = SelectionBar(screen);
    ASSERT_TRUE(found.has_value()) << c.name << ": no selected line";
    const Rect bar = *found;
    // Values start at 40 % of the line's width; the prompt is left of them.
    const uint32_t valueColumn = bar.left + bar.Width() * 40 / 100;
    const Rect selected = {valueColumn, bar.top, bar.right, bar.bottom};
    EXPECT_GT(picture::CountDiffering(screen, selected, picture::kSelectionBlue), 80u) << c.name << ": selected value";
    const Rect line = LineBeside(bar, c.otherLine);
    const Rect other = {valueColumn, line.top, line.right, line.bottom};
    const picture::Rgb background = picture::At(screen, line.right - 2, (line.top + line.bottom) / 2);
    EXPECT_GT(picture::CountDiffering(screen, other, background), 80u) << c.name << ": the value of the other line";
  }
}

TEST_F(VelkSimSetup, CheckBoxesShowTheirWholeBoxInEveryState) {
  struct Case {
    const char* name;
    std::string keys;
    int checkedLine, uncheckedLine;  // Sunday's and Monday's line, from the selected one
  } cases[] = {
      {"checked selected, unchecked not", kSundayChecked, 0, +1},
      {"checked not selected, unchecked selected", std::string(kSundayChecked) + " Down wait 1s", -1, 0},
  };
  for (const Case& c : cases) {
    const RgbImage screen = Screenshot(c.keys);
    const std::optional<Rect> found = SelectionBar(screen);
    ASSERT_TRUE(found.has_value()) << c.name << ": no selected line";
    const Rect bar = *found;
    // The box is at the start of its line, before the prompt.
    const auto boxArea = [&](int line) {
      const Rect r = LineBeside(bar, line);
      return Rect{r.left, r.top, r.left + 32, r.bottom};
    };
    const auto background = [&](int line) {
      const Rect r = LineBeside(bar, line);
      return picture::At(screen, r.right - 2, (r.top + r.bottom) / 2);
    };
    // Checked: a filled box that stands out from its line (on the bar too), with a tick
    // of another colour inside it.
    const Rect checkedArea = boxArea(c.checkedLine);
    const std::optional<Rect> box = picture::BoundsOfDiffering(screen, checkedArea, background(c.checkedLine));
    ASSERT_TRUE(box.has_value()) << c.name << ": no checked box";
    EXPECT_GE(box->Height(), 20u) << c.name << ": the checked box is whole";
    EXPECT_GT(picture::CountDiffering(screen, *box, background(c.checkedLine)), box->Width() * box->Height() / 2)
        << c.name << ": the checked box is filled";
    const picture::Rgb fill = picture::At(screen, box->left + 3, box->top + 3);
    const Rect inside = {box->left + 3, box->top + 3, box->right - 3, box->bottom - 3};
    EXPECT_GT(picture::CountDiffering(screen, inside, fill, 60), 20u) << c.name << ": the tick";
    // Unchecked: an outline closed at the bottom as at the top.
    const Rect uncheckedArea = boxArea(c.uncheckedLine);
    const std::optional<Rect> ring = picture::BoundsOfDiffering(screen, uncheckedArea, background(c.uncheckedLine));
    ASSERT_TRUE(ring.has_value()) << c.name << ": no unchecked box";
    EXPECT_GE(ring->Height(), 20u) << c.name;
    uint32_t bottomEdge = 0;
    for (uint32_t y = ring->bottom - 3; y < ring->bottom; ++y)
      bottomEdge = std::max(bottomEdge, picture::LongestRunOnRow(screen, y, ring->left, ring->right,
                                                                 background(c.uncheckedLine)));
    EXPECT_GE(bottomEdge, ring->Width() / 2) << c.name << ": the unchecked box is closed at the bottom";
  }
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

// Ctrl+C in the live text console (a pseudo-terminal, its keyboard the input): the terminal gets
// its modes, colours and cursor back before the signal ends velk-sim.
TEST_F(VelkSimSetup, CtrlCInTheTextConsoleLeavesTheTerminalAsItWas) {
  const std::string sim = (build_ / "sim" / "velk-sim").string();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(sim.c_str(), sim.c_str(), "boot", "--setup", "--text", static_cast<char*>(nullptr));
    _exit(127);
  }
  struct termios before {};
  ASSERT_EQ(tcgetattr(master, &before), 0);
  std::string text;
  bool interrupted = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended and closed the terminal
      text.append(buffer, static_cast<size_t>(n));
    }
    // Once the setup has drawn its page (cursor hidden) and settled: Ctrl+C, as typed.
    if (!interrupted && text.find("\x1b[?25l") != std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_EQ(write(master, "\x03", 1), 1);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "velk-sim did not end";
      break;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  struct termios after {};
  const bool modes = tcgetattr(master, &after) == 0;
  close(master);
  ASSERT_TRUE(interrupted) << text;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(text.ends_with("\x1b[0m\x1b[?25h\x1b[25;1H\r\n"))
      << text.substr(text.size() > 80 ? text.size() - 80 : 0);
  if (modes) {
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
  }
}

TEST_F(VelkSimSetup, ARecordedSessionReplaysToTheSameFrames) {
  // Keys, text, pointer moves and a click into setup, recorded; the recording played back
  // with --keys @FILE must show exactly the frames of the session it came from.
  const std::string session =
      "wait 1s Left wait 300ms Down Down Enter wait 250ms \"ab\" Esc move 500 300 wait 150ms click 600 400 wait 500ms";
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text console" : "graphics");
    const fs::path recorded = work_ / "recorded", replayed = work_ / "replayed", script = work_ / "session.keys";
    fs::remove_all(recorded);
    fs::remove_all(replayed);
    fs::create_directories(recorded);
    fs::create_directories(replayed);
    std::vector<std::string> args = {"boot", "--setup", "--keys", session, "--record", script.string(),
                                     "--frames", recorded.string()};
    if (text) args.push_back("--text");
    RunResult first = Run(args);
    ASSERT_EQ(first.status, 3) << first.err;
    const std::string keys = ReadFile(script);
    EXPECT_NE(keys.find("wait 250ms \"a\""), std::string::npos) << keys;
    EXPECT_NE(keys.find("move 600 400"), std::string::npos) << keys;
    args = {"boot", "--setup", "--keys", "@" + script.string(), "--frames", replayed.string()};
    if (text) args.push_back("--text");
    RunResult second = Run(args);
    ASSERT_EQ(second.status, 3) << second.err;
    if (text) {
      EXPECT_EQ(second.out, first.out) << "the console shows the same screens in the same order";
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(recorded)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    size_t replayedCount = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(replayed)) ++replayedCount;
    EXPECT_EQ(replayedCount, names.size());
    EXPECT_GT(names.size(), text ? 0u : 5u);
    for (const std::string& name : names)
      EXPECT_EQ(ReadFile(replayed / name), ReadFile(recorded / name)) << name << " differs or is missing";
  }
}

}  // namespace
