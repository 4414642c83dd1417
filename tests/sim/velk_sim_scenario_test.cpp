// velk-sim run as a user runs it: a subprocess with arguments, checked by exit status,
// output, trace and the variables left in its state directory.
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

// Each run is a new process, so tests that need variables to last between commands pass the same
// State() directory every time; without it a boot starts with no saved variables from an earlier
// run.
class VelkSim : public VelkSimRunner {
 protected:
  // A boot with only the test driver, which waits for a key at entry.
  RunResult Boot(std::vector<std::string> args) {
    // The command has to come first, so it is put in front of the options the test supplied.
    args.insert(args.begin(), {"boot", "--drivers", (build_ / "test-drivers").string()});
    return Run(args);
  }
  std::string State() const { return (work_ / "state").string(); }
  static constexpr const char* kDriverGuid = "7D3C5A10-94E2-4B7F-A13D-2C6E80519F44";
};

TEST_F(VelkSim, BootRunsTheDriverAndSignalsTheBootPhasesInOrder) {
  const std::string trace = (work_ / "trace.txt").string();
  RunResult r = Boot({"--trace", trace, "--keys", "Esc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Key wait driver: continuing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("boot: nothing bootable found"), std::string::npos) << r.out;

  const std::string log = ReadFile(trace);
  const size_t started = log.find("KeyWaitDriver");
  const size_t endOfDxe = log.find("signal-group end-of-DXE");
  const size_t readyToBoot = log.find("signal-group ready-to-boot");
  // The presence checks must precede the comparisons: npos is the largest value, so a missing
  // ready-to-boot entry would pass as coming last.
  ASSERT_NE(started, std::string::npos) << log;
  ASSERT_NE(endOfDxe, std::string::npos) << log;
  ASSERT_NE(readyToBoot, std::string::npos) << log;
  EXPECT_LT(started, endOfDxe);
  EXPECT_LT(endOfDxe, readyToBoot);
}

// With Enter the driver writes its variable and resets the machine, and without --reboots the run
// ends there.
TEST_F(VelkSim, EnterMakesTheDriverResetAndTheRunEndsWithTheResetLine) {
  RunResult r = Boot({"--keys", "Enter", "--state", State()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.LastLine(), "reset: cold");
  // The boot manager comes after the drivers, so its closing message would mean that the reset did
  // not stop the boot.
  EXPECT_EQ(r.out.find("nothing bootable"), std::string::npos) << "the boot ended at the reset";

  // The variable the driver wrote before the reset is in the state directory.
  RunResult get = Run({"vars", "get", "KeyWaitDriverRan", "--guid", kDriverGuid, "--text", "--state", State()});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_NE(get.out.find("(NV|BS|RT)"), std::string::npos) << get.out;
  // The value stands on a line of its own after the attributes, so the newlines on both sides rule
  // out a match inside other text.
  EXPECT_NE(get.out.find("\nyes\n"), std::string::npos) << get.out;
}

TEST_F(VelkSim, RebootsGoOnWithTheRestOfTheScript) {
  const std::string trace = (work_ / "trace.txt").string();
  // One script serves both boots: Enter is used up by the first and causes the reset, and Esc is
  // left for the second.
  RunResult r = Boot({"--keys", "Enter Esc", "--reboots", "1", "--trace", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(trace).find("input key Enter"), std::string::npos);
  // The first boot writes to the path given, the second to the same path with ".2" added.
  EXPECT_NE(ReadFile(trace + ".2").find("input key Esc"), std::string::npos) << "the second boot traces apart";
  const size_t reset = r.out.find("reset: cold");
  ASSERT_NE(reset, std::string::npos) << r.out;
  // The search starts at the reset line, so a match can only come from the second boot.
  EXPECT_NE(r.out.find("Key wait driver: continuing", reset), std::string::npos) << "the second boot got Esc";
  // Esc lets the second boot run to its normal end, so the output no longer closes with a reset.
  EXPECT_NE(r.LastLine(), "reset: cold");
}

TEST_F(VelkSim, InputRunningOutWhileTheFirmwareWaitsEndsWithStatus3) {
  // An empty script and one that only lets time pass both leave the driver without a key. The run
  // has to end with a status of its own instead of hanging.
  for (const char* script : {"", "wait 2s"}) {
    RunResult r = Boot({"--keys", script});
    EXPECT_EQ(r.status, 3) << script << ": " << r.out << r.err;
    EXPECT_NE(r.err.find("input script ran out"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Enter resets"), std::string::npos) << "the screen so far is shown";
  }
}

TEST_F(VelkSim, BootManagerPromptTakesAKeyWhenTheScriptHasOne) {
  // The driver takes Esc, so Space is still in the script when the boot manager prompts.
  RunResult r = Boot({"--keys", "Esc Space"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Press any key"), std::string::npos) << r.out;
  // Here the driver uses up the only key, and the prompt is left out rather than ending the run
  // with status 3 as above.
  RunResult noKey = Boot({"--keys", "Esc"});
  ASSERT_EQ(noKey.status, 0) << noKey.err;
  EXPECT_EQ(noKey.out.find("Press any key"), std::string::npos) << "no prompt without input to answer it";
}

TEST_F(VelkSim, BootManagerWalksBootOrderAndReportsEachOption) {
  // Numbers are little-endian, so BootOrder lists 1, 2, 3 and 4, and Boot0002 is left out on
  // purpose. A load option holds 4 bytes of attributes, whose lowest bit means active, 2 bytes
  // with the length of the device path (0400 is 4), the description in 16-bit characters with a
  // terminator, and then the path, here a bare end node.
  const std::vector<std::pair<std::string, std::string>> variables = {
      {"BootOrder", "0100020003000400"},
      {"Boot0001", "01000000" "0400" "54004f005300" "0000" "7fff0400"},  // active "TOS", end-of-path only
      {"Boot0003", "0100"},                                            // too short to be a load option
      {"Boot0004", "00000000" "0400" "4f006600660000" "00" "7fff0400"},  // inactive "Off"
  };
  // No --guid is given, so this also relies on the command's default GUID being the one under
  // which the boot manager looks.
  for (const auto& [name, hex] : variables)
    ASSERT_EQ(Run({"vars", "set", name, "--hex", hex, "--state", State()}).status, 0) << name;
  RunResult r = Boot({"--keys", "Esc", "--state", State()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Every option gets its own report and none stops the walk: each failure leads on to the next
  // entry until nothing is left.
  for (const char* line : {"boot: Boot0001 \"TOS\": this platform starts no operating-system loader\n",
                           "boot: Boot0002 is in BootOrder but does not exist\n", "boot: Boot0003 is malformed\n",
                           "boot: Boot0004 \"Off\" is not active\n", "boot: nothing bootable found\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

TEST_F(VelkSim, VarsSetGetListDelete) {
  const std::string guid = "11111111-2222-3333-4444-555555555555";
  // The attributes are given as decimal here and as 0x3 below; both notations must work.
  ASSERT_EQ(Run({"vars", "set", "Greeting", "--guid", guid, "--attrs", "7", "--text", "abc", "--state", State()})
                .status,
            0);
  ASSERT_EQ(Run({"vars", "set", "Raw", "--guid", guid, "--attrs", "0x3", "--hex", "0102ff", "--state", State()})
                .status,
            0);

  RunResult text = Run({"vars", "get", "Greeting", "--guid", guid, "--text", "--state", State()});
  ASSERT_EQ(text.status, 0) << text.err;
  // Text is stored as 16-bit characters with a terminator, so "abc" takes (3 + 1) * 2 = 8 bytes.
  EXPECT_EQ(text.out, "attributes 0x00000007 (NV|BS|RT), 8 bytes\nabc\n");
  RunResult hex = Run({"vars", "get", "Raw", "--guid", guid, "--state", State()});
  // Without --text the value is printed as hex digits, the form in which it was set.
  EXPECT_EQ(hex.out, "attributes 0x00000003 (NV|BS), 3 bytes\n0102ff\n");

  RunResult list = Run({"vars", "list", "--state", State()});
  EXPECT_NE(list.out.find("Greeting  " + guid), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Raw  " + guid), std::string::npos) << list.out;

  // A boot keeps them; deleting removes them.
  ASSERT_EQ(Boot({"--keys", "Esc", "--state", State()}).status, 0);
  ASSERT_EQ(Run({"vars", "delete", "Raw", "--guid", guid, "--state", State()}).status, 0);
  RunResult gone = Run({"vars", "get", "Raw", "--guid", guid, "--state", State()});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("no variable Raw"), std::string::npos) << gone.err;
  // Equal to the output before the boot and the deletion, so neither touched the other variable.
  EXPECT_EQ(Run({"vars", "get", "Greeting", "--guid", guid, "--text", "--state", State()}).out, text.out);
}

TEST_F(VelkSim, BadInputFailsWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int status = 1;  // 2: the command line itself is wrong
  };
  const Case cases[] = {
      {{"boot", "--keys", "Esc Foo"}, "line 1, column 5: unknown key or command 'Foo'"},
      {{"boot", "--keys", "@/nonexistent/script"}, "cannot read the script file"},
      {{"boot", "--frobnicate"}, "unknown option --frobnicate", 2},
      {{"launch"}, "unknown command 'launch'", 2},
      {{"boot", "--config", "/nonexistent.json"}, "cannot read the platform description"},
      {{"boot", "--lang", "xx-XX"}, "not a language of this platform"},
      {{"vars", "list"}, "give --state DIR"},
      {{"vars", "list", "--state", "/nonexistent/state"}, "is not a directory (vars set creates it)"},
      {{"vars", "set", "V", "--attrs", "6", "--hex", "01", "--state", "/tmp/velk-unused"}, "lack NON_VOLATILE"},
      {{"vars", "set", "V", "--hex", "012", "--state", "/tmp/velk-unused"}, "odd number of hex digits"},
      {{"vars", "get", "V", "--guid", "not-a-guid", "--state", "/tmp/velk-unused"}, "is not a GUID"},
      {{"hii", "strings", "11111111-2222-3333-4444-555555555555", "--drivers", "/nonexistent"}, "not a directory"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(VelkSim, BootRefusesWhatItCannotRunAndSaysWhy) {
  const fs::path stateFile = work_ / "state-file";
  std::ofstream(stateFile) << "not a directory";
  const fs::path config = work_ / "platform.json";
  std::ofstream(config) << R"({"volumes": [{"image": "missing.img"}]})";
  struct Case {
    std::string command;
    std::string message;
  };
  const std::string sim = Quote((build_ / "sim" / "velk-sim").string());
  const Case cases[] = {
      {sim + " boot --state " + Quote(stateFile.string()), "--state: " + stateFile.string() + " is not a directory"},
      {sim + " boot --config " + Quote(config.string()),
       "volume " + (work_ / "missing.img").string() + " cannot be attached: no such file"},
      // Without a display a window cannot show anything, and the run would wait for input unseen.
      {"env -u DISPLAY -u WAYLAND_DISPLAY " + sim + " boot --window", "--window: no display"},
  };
  for (const Case& c : cases) {
    RunResult r = Shell(c.command, work_);
    EXPECT_EQ(r.status, 1) << c.command;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(work_ / "state-file" / "variables.bin"));
}

TEST_F(VelkSim, DriversThatCannotRunAreReportedWithTheLoadersReason) {
  const fs::path drivers = work_ / "drivers";
  fs::create_directories(drivers);
  RunResult empty = Run({"boot", "--drivers", drivers.string()});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.err.find("warning: no driver image (*.so) in " + drivers.string()), std::string::npos) << empty.err;

  std::ofstream(drivers / "Broken.so") << "not an ELF image";
  RunResult broken = Run({"boot", "--drivers", drivers.string()});
  EXPECT_EQ(broken.status, 0) << broken.err;
  const size_t line = broken.out.find("velk-sim: driver Broken.so did not start: Load Error (");
  ASSERT_NE(line, std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("Broken.so", line + 20), std::string::npos) << "dlopen names the file and its fault: "
                                                                         << broken.out;
}

TEST_F(VelkSim, ConfigFileIsReadAndCheckedScreenshotHasTheConfiguredMode) {
  const fs::path config = work_ / "platform.json";
  std::ofstream(config) << R"({"graphics": {"width": 800, "height": 600}, "startTime": "2027-05-01T08:30:00"})";
  RunResult r = Boot({"--config", config.string(), "--keys", "Esc", "--screenshot", (work_ / "s.png").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The PNG's IHDR chunk: width and height, big-endian, at bytes 16 and 20.
  const std::string png = ReadFile(work_ / "s.png");
  // The two numbers occupy bytes 16 to 23, so fewer than 24 bytes would make the reads below run
  // past the end.
  ASSERT_GE(png.size(), 24u);
  // Each byte goes through uint8_t first, because a plain char may be signed and a byte from 0x80
  // up would fill the higher bits with ones. 800 is stored as 00 00 03 20, that is 3 * 256 + 32.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(be32(16), 800u);
  EXPECT_EQ(be32(20), 600u);

  // Replaces the description with one whose key lacks the final s. It must be refused by name,
  // since ignoring it would silently leave the default mode in use.
  std::ofstream(config) << R"({"graphic": {}})";
  RunResult bad = Boot({"--config", config.string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("unknown key \"graphic\""), std::string::npos) << bad.err;
}

TEST_F(VelkSim, VolumesOfTheDescriptionBecomeFileSystems) {
  const fs::path image = work_ / "disk.img";
  ASSERT_EQ(std::system(("mkfs.fat -C " + Quote(image.string()) + " 2048 >/dev/null").c_str()), 0);
  const fs::path config = work_ / "platform.json";
  std::ofstream(config) << R"({"volumes": [{"image": "disk.img"}]})";
  const std::string trace = (work_ / "trace.txt").string();
  RunResult r = Boot({"--config", config.string(), "--keys", "Esc", "--trace", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string log = ReadFile(trace);
  EXPECT_NE(log.find("install EFI_SIMPLE_FILE_SYSTEM_PROTOCOL on"), std::string::npos)
      << "no file system was mounted:\n" << log;

  fs::remove(image);
  RunResult missing = Boot({"--config", config.string(), "--keys", "Esc"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("disk.img cannot be attached"), std::string::npos) << missing.err;
}

TEST_F(VelkSim, HiiCommandsShowWhatTheBootedDriversPublished) {
  const std::string drivers = (build_ / "test-drivers").string();
  // Differs from kDriverGuid in the last digit alone, 45 against 44, so the two are easily mixed
  // up.
  const std::string listGuid = "7D3C5A10-94E2-4B7F-A13D-2C6E80519F45";
  // The hii commands boot the drivers first, so they need a key script too; Esc gets past the
  // driver that waits.
  RunResult list = Run({"hii", "list", "--drivers", drivers, "--keys", "Esc"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Two string packages in one list, one for each language, in the order in which the languages
  // are shown.
  EXPECT_NE(list.out.find(listGuid + "  packages: strings,strings  languages: en-US,de-DE"), std::string::npos)
      << list.out;

  RunResult english = Run({"hii", "strings", listGuid, "--drivers", drivers, "--keys", "Esc"});
  // Without --lang the strings come in en-US, and without --id all of them are printed, beginning
  // with number 1, which holds the name of the language.
  EXPECT_EQ(english.out, "1: English\n2: Hello from the string package driver\n") << english.err;
  // The same number 2 in the other language, which shows that the number names the text and the
  // language picks its wording.
  RunResult german = Run({"hii", "strings", listGuid, "--lang", "de-DE", "--id", "2", "--drivers", drivers, "--keys",
                          "Esc"});
  EXPECT_EQ(german.out, "2: Hallo vom Stringpaket-Treiber\n") << german.err;

  // A number missing from an existing list and a list that does not exist are reported in
  // different words, both with status 1.
  RunResult noString = Run({"hii", "strings", listGuid, "--id", "9", "--drivers", drivers, "--keys", "Esc"});
  EXPECT_EQ(noString.status, 1);
  EXPECT_NE(noString.err.find("has no string 9 in en-US"), std::string::npos) << noString.err;
  RunResult noList = Run({"hii", "strings", "11111111-2222-3333-4444-555555555555", "--drivers", drivers, "--keys",
                          "Esc"});
  EXPECT_EQ(noList.status, 1);
  EXPECT_NE(noList.err.find("no HII package list"), std::string::npos) << noList.err;
}

TEST_F(VelkSim, HelpDocumentsTheCommandsAndOptions) {
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // A sample of commands and options rather than the whole text, so the help can be reworded
  // freely as long as these words stay.
  for (const char* word :
       {"boot", "vars list", "hii strings", "--keys", "--reboots", "--drivers", "--save-ramdisk", "Exit status"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST_F(VelkSim, LanguageOptionSetsPlatformLang) {
  ASSERT_EQ(Boot({"--keys", "Esc", "--lang", "fr-FR", "--state", State()}).status, 0);
  RunResult lang = Run({"vars", "get", "PlatformLang", "--ascii", "--state", State()});
  // This variable holds 8-bit characters, hence --ascii: 5 for "fr-FR" and the terminator make 6
  // bytes.
  EXPECT_EQ(lang.out, "attributes 0x00000007 (NV|BS|RT), 6 bytes\nfr-FR\n") << lang.err;
  // A later boot without --lang keeps the language chosen.
  ASSERT_EQ(Boot({"--keys", "Esc", "--state", State()}).status, 0);
  // Comparing with the earlier output covers attributes and size as well as the language itself.
  EXPECT_EQ(Run({"vars", "get", "PlatformLang", "--ascii", "--state", State()}).out, lang.out);
}

// Load options as a boot manager lists them, and --text refusing bytes that are no UTF-16 text.
TEST_F(VelkSim, VarsShowBootVariablesDecodedAndRefuseBytesThatAreNoText) {
  // Boot0001: active, "UEFI OS", PciRoot(0x0)/Pci(0x1F,0x0)/\EFI\BOOT\BOOTX64.EFI, optional data 010203.
  const std::string loadOption =
      "010000004600550045004600490020004f005300000002010c00d041030a0000000001010600001f040430005c004500460049005c0042004f004f0054005c0042004f004f0054005800360034002e0045004600490000007fff0400010203";
  const std::string other = "11111111-2222-3333-4444-555555555555";
  for (const std::vector<std::string>& set :
       std::vector<std::vector<std::string>>{{"Boot0001", "--hex", loadOption},
                                             {"BootOrder", "--hex", "01000300"},
                                             {"Bin", "--guid", other, "--hex", "0100ff"},
                                             {"Odd", "--guid", other, "--hex", "410042"},
                                             {"Txt", "--guid", other, "--text", "h\u00e9llo"}}) {
    std::vector<std::string> args = {"vars", "set"};
    args.insert(args.end(), set.begin(), set.end());
    args.insert(args.end(), {"--state", State()});
    ASSERT_EQ(Run(args).status, 0) << set[0];
  }
  const std::string option = "active  \"UEFI OS\"  PciRoot(0x0)/Pci(0x1F,0x0)/\\EFI\\BOOT\\BOOTX64.EFI  optional data 010203";
  EXPECT_EQ(Run({"vars", "get", "Boot0001", "--state", State()}).LastLine(), option);
  EXPECT_EQ(Run({"vars", "get", "Boot0001", "--hex", "--state", State()}).LastLine(), loadOption);
  EXPECT_EQ(Run({"vars", "get", "BootOrder", "--state", State()}).LastLine(), "Boot0001,Boot0003");

  for (const char* name : {"Bin", "Odd"}) {
    RunResult bad = Run({"vars", "get", name, "--guid", other, "--text", "--state", State()});
    EXPECT_EQ(bad.status, 1) << name;
    EXPECT_EQ(bad.out, "") << name;
    EXPECT_NE(bad.err.find("is not UTF-16 text"), std::string::npos) << bad.err;
  }
  EXPECT_EQ(Run({"vars", "get", "Txt", "--guid", other, "--text", "--state", State()}).LastLine(), "h\u00e9llo");

  RunResult list = Run({"vars", "list", "--values", "--state", State()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("  95 bytes\n    " + option + "\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Bin  " + other + "  0x00000007 (NV|BS|RT)  3 bytes\n    0100ff\n"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("    Boot0001,Boot0003\n"), std::string::npos) << list.out;
}

}  // namespace
