// The command line every Velk program shares: --help and --version on standard output with
// status 0, an unknown argument with the usage on standard error and status 2; and the
// signing tool keeping an existing key.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/common/command_line.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Result RunProgram(const std::string& command) {
  // Per process: ctest runs the tests of this program side by side.
  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem = "velk_command_line_test_" + std::to_string(::getpid());
  const auto out = dir / (stem + ".out"), err = dir / (stem + ".err");
  const int status = std::system((command + " >" + out.string() + " 2>" + err.string() + " </dev/null").c_str());
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

const char* const kPrograms[] = {
#ifdef VELK_SIM
    VELK_SIM,
#endif
    VELK_VFRC, VELK_UNIC, VELK_IFRDUMP, VELK_FONTPACK, VELK_IMAGEPACK,
                                 VELK_BIN2C, VELK_SIGN};

}  // namespace

TEST(CommandLine, EveryProgramAnswersHelpVersionAndUnknownArguments) {
  for (const char* path : kPrograms) {
    const std::string name = std::filesystem::path(path).filename().string();
    for (const char* help : {"--help", "-h"}) {
      Result r = RunProgram(std::string(path) + " " + help);
      EXPECT_EQ(r.status, 0) << name << " " << help << "\n" << r.err;
      EXPECT_NE(r.out.find("sage: " + name), std::string::npos) << name << "\n" << r.out;
      EXPECT_EQ(r.err, "") << name;
    }
    Result version = RunProgram(std::string(path) + " --version");
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.out, name + " " + velk::tools::VelkVersion() + "\n");

    // Also after other words: an unknown option is never taken for a file name.
    for (const char* unknown : {" --frobnicate", " input --frobnicate", " -q"}) {
      Result r = RunProgram(std::string(path) + unknown);
      EXPECT_EQ(r.status, 2) << name << unknown;
      EXPECT_EQ(r.out, "") << name << unknown;
      EXPECT_NE(r.err.find("unknown option"), std::string::npos) << name << unknown << "\n" << r.err;
      EXPECT_NE(r.err.find("usage: " + name), std::string::npos) << name << unknown << "\n" << r.err;
    }
  }
}

TEST(CommandLine, ParserTakesValuesOperandsAndTheEndOfOptions) {
  std::string output;
  std::vector<std::string> words;
  bool quiet = false;
  velk::tools::CommandLine line("velk-x", "velk-x IN -o OUT");
  line.Option({"-o", "--output"}, [&](const std::string& v) { output = v; })
      .Flag({"--quiet"}, [&] { quiet = true; })
      .Operands([&](const std::string& v) { words.push_back(v); });
  using Outcome = velk::tools::CommandLine::Outcome;
  EXPECT_EQ(line.Parse({"a", "--output", "-dash", "--quiet", "-", "--", "--help", "-o"}), Outcome::Run);
  EXPECT_EQ(output, "-dash");  // a value is taken as it is
  EXPECT_TRUE(quiet);
  EXPECT_EQ(words, (std::vector<std::string>{"a", "-", "--help", "-o"}));
  EXPECT_EQ(line.Parse({"a", "--help", "--frobnicate"}), Outcome::Help);
  EXPECT_EQ(line.Parse({"--version"}), Outcome::Version);
  EXPECT_THROW(line.Parse({"-o"}), velk::tools::CommandLineError);
  EXPECT_EQ(line.UsageText(), "usage: velk-x IN -o OUT\n");
}

TEST(CommandLine, SignGenkeyKeepsAnExistingKeyUnlessForced) {
  const auto dir = std::filesystem::temp_directory_path() / ("velk_command_line_test_keys_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string key = (dir / "key.pem").string();
  ASSERT_EQ(RunProgram(std::string(VELK_SIGN) + " genkey " + key).status, 0);
  const std::string first = Slurp(key);
  EXPECT_NE(first.find("PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  Result again = RunProgram(std::string(VELK_SIGN) + " genkey " + key);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists; give --force"), std::string::npos) << again.err;
  EXPECT_EQ(Slurp(key), first);

  ASSERT_EQ(RunProgram(std::string(VELK_SIGN) + " genkey --force " + key).status, 0);
  EXPECT_NE(Slurp(key), first);
  EXPECT_EQ(RunProgram(std::string(VELK_SIGN) + " pubkey --force " + key + " " + (dir / "k.bin").string()).status, 2);
  std::filesystem::remove_all(dir);
}
