// A real HTTP server for scenario tests: Python's http.server serving one folder on
// 127.0.0.1, on a port the system picks, stopped when the object goes. Its request log is
// kept, so a test sees which files were fetched.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace velk_sim_test {

class HttpDirectoryServer {
 public:
  // Debian's interpreter: the one on PATH may be another installation.
  static constexpr const char* kPython = "/usr/bin/python3";

  HttpDirectoryServer(const std::filesystem::path& root, const std::filesystem::path& log) : log_(log) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string rootText = root.string();
      std::FILE* out = std::freopen(log.c_str(), "w", stdout);
      if (out == nullptr || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(126);
      ::execl(kPython, kPython, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
              rootText.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The first line names the port: "Serving HTTP on 127.0.0.1 port 41234 (...) ...".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (port_ == 0 && pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      const std::string text = Log();
      if (const size_t at = text.find(" port "); at != std::string::npos && text.find(" (", at) != std::string::npos)
        port_ = std::stoi(text.substr(at + 6));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~HttpDirectoryServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  HttpDirectoryServer(const HttpDirectoryServer&) = delete;
  HttpDirectoryServer& operator=(const HttpDirectoryServer&) = delete;

  bool Running() const { return port_ != 0; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // What the server printed, one line per request among them ("GET /path HTTP/1.1" 200).
  std::string Log() const {
    std::ifstream in(log_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace velk_sim_test
