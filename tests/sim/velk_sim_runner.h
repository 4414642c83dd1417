// Running velk-sim as a user runs it: a subprocess with arguments in a scratch folder of
// its own, its exit status and output captured.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velk_sim_test {

namespace fs = std::filesystem;

// Outcome of one finished command. A status of -1 means that there was no normal exit.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::string LastLine() const {
    std::string text = out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // For a single line rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return text.substr(text.rfind('\n') + 1);
  }
};

// The argument quoted for /bin/sh.
inline std::string Quote(const std::string& arg) {
  std::string q = "'";
  // A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as empty, so a missing trace shows up as text not found.
inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command line; its exit status and standard output.
inline RunResult Shell(const std::string& command, const fs::path& scratch) {
  // The same two files are reused by every call, so commands sharing a scratch folder must run one
  // after another.
  const fs::path out = scratch / "shell-out";
  const fs::path err = scratch / "shell-err";
  // Input comes from /dev/null so that no command can wait for the terminal.
  const std::string redirected = command + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  const int raw = std::system(redirected.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// A fixture that overrides SetUp must call this one first, since it sets both paths.
class VelkSimRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("VELK_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "VELK_BUILD_DIR must name the build directory";
    build_ = build;
    work_ = fs::temp_directory_path() / ("velk-sim-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }

  RunResult Run(const std::vector<std::string>& args) {
    std::string command = Quote((build_ / "sim" / "velk-sim").string());
    for (const std::string& a : args) command += " " + Quote(a);
    return Shell(command, work_);
  }

  fs::path build_;
  fs::path work_;
};

}  // namespace velk_sim_test
