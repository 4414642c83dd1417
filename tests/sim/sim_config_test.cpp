// velk-sim's own parsing: the platform description and the command line.
#include <gtest/gtest.h>

#include "sim/options.h"
#include "sim/platform_description.h"

namespace {

TEST(PlatformDescription, ReadsEveryKeyAndKeepsDefaultsForTheRest) {
  auto d = sim::ParsePlatformDescription(R"({"graphics": {"width": 800}, "startTime": "2027-05-01T08:30:05",
      "volumes": [{"image": "disk.img"}, {"image": "/abs/usb.img", "removable": true}], "pcds": {"PcdFastBoot": 1, "PcdName": "x"}})",
                                         "/cfg");
  EXPECT_EQ(d.graphicsWidth, 800u);
  EXPECT_EQ(d.graphicsHeight, 768u);
  EXPECT_EQ(d.startTime.Year, 2027);
  EXPECT_EQ(d.startTime.Month, 5);
  EXPECT_EQ(d.startTime.Second, 5);
  ASSERT_EQ(d.volumes.size(), 2u);
  EXPECT_EQ(d.volumes[0].image, "/cfg/disk.img");
  EXPECT_FALSE(d.volumes[0].removable);
  EXPECT_EQ(d.volumes[1].image, "/abs/usb.img");
  EXPECT_TRUE(d.volumes[1].removable);
  EXPECT_EQ(d.pcds["PcdFastBoot"], 1);
  EXPECT_EQ(sim::ParsePlatformDescription("{}", "").graphicsWidth, 1024u);
}

TEST(PlatformDescription, RefusesMistakesNamingTheKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"[1]", "must be a JSON object"},
      {"{", "not valid JSON"},
      {R"({"graphic": {}})", "unknown key \"graphic\""},
      {R"({"graphics": {"width": 0}})", "graphics.width"},
      {R"({"graphics": {"depth": 32}})", "graphics: unknown key \"depth\""},
      {R"({"startTime": "2026-02-30T00:00:00"})", "not a valid date"},
      {R"({"startTime": "yesterday"})", "expected YYYY-MM-DDTHH:MM:SS"},
      {R"({"volumes": [{"file": "x"}]})", "volumes[0]"},
      {R"({"volumes": [{"image": "x", "readOnly": 1}]})", "volumes[0]: readOnly: expected true or false"},
      {R"({"pcds": {"PcdList": [1]}})", "pcds.PcdList"},
  };
  for (const auto& [json, message] : cases) {
    try {
      sim::ParsePlatformDescription(json, "");
      ADD_FAILURE() << "accepted " << json;
    } catch (const sim::DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << json << " -> " << e.what();
    }
  }
}

TEST(CommandLine, TextIsAValueInVarsSetAFormatInVarsGetAndTheDisplayElsewhere) {
  auto set = sim::ParseCommandLine({"vars", "set", "N", "--text", "abc", "--attrs", "0x7", "--state", "s"});
  EXPECT_EQ(set.value, "abc");
  EXPECT_EQ(set.valueFormat, sim::ValueFormat::Text);
  EXPECT_EQ(set.attributes, 7u);
  EXPECT_FALSE(set.textMode);

  auto get = sim::ParseCommandLine({"vars", "get", "N", "--text"});
  EXPECT_EQ(get.valueFormat, sim::ValueFormat::Text);
  EXPECT_FALSE(get.value);

  auto boot = sim::ParseCommandLine({"--text", "boot", "--reboots", "2", "--lang", "de-DE"});
  EXPECT_TRUE(boot.textMode);
  EXPECT_EQ(boot.command, "boot");
  EXPECT_EQ(boot.reboots, 2u);
  EXPECT_EQ(boot.language, "de-DE");

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {}, {"boot", "--state"}, {"boot", "--reboots", "-1"}, {"boot", "--reboots", "1x"},
           {"vars", "set", "N", "--hex", "01", "--text", "a"}, {"hii", "strings", "G", "--id", "70000"}})
    EXPECT_THROW(sim::ParseCommandLine(bad), sim::UsageError) << (bad.empty() ? "" : bad.back());
}

}  // namespace
