// The command line of every Velk program: -h/--help prints the help on standard output and
// exits 0, --version prints the version, and an unknown argument, a missing value or a value
// an option refuses prints the message and the usage on standard error and exits 2.
#pragma once
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk::tools {

// A command line that cannot be run; thrown by option actions for values they refuse.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The version every program prints for --version.
std::string VelkVersion();

// The words of a command line, taken one after the other.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(std::vector<std::string> words) : words_(std::move(words)) {}
  bool AtEnd() const { return next_ >= words_.size(); }
  const std::string& Take() { return words_[next_++]; }
  // The value of option `option`: the next word, whatever it looks like.
  const std::string& Value(const std::string& option);

 private:
  std::vector<std::string> words_;
  size_t next_ = 0;
};

class CommandLine {
 public:
  // `usage`: the synopsis lines ("velk-x INPUT -o OUT"), printed after "usage: " on errors;
  // `details`: the rest of the help (what the program does, its options).
  CommandLine(std::string program, std::string usage, std::string details = "");

  CommandLine& Flag(std::vector<std::string> names, std::function<void()> action);
  CommandLine& Option(std::vector<std::string> names, std::function<void(const std::string&)> action);
  // Words that are not options, in order ("-" alone and everything after "--" count as words).
  CommandLine& Operands(std::function<void(const std::string&)> action);
  // Options whose meaning depends on the words before them: asked first for every option-like
  // word; returns true when it took it (and any value, through the cursor).
  CommandLine& Custom(std::function<bool(const std::string& word, ArgumentCursor&)> handler);

  enum class Outcome { Run, Help, Version };
  // Parses without printing; throws CommandLineError.
  Outcome Parse(std::vector<std::string> words) const;
  // Parses argv and prints as the programs do: nullopt to carry on, or the status to exit with
  // (0 after --help or --version, 2 after a usage error).
  std::optional<int> Run(int argc, char** argv) const;

  // A usage error found after parsing (a missing input): the message and the usage on standard
  // error; returns 2.
  int Fail(const std::string& message) const;
  std::string UsageText() const;
  std::string HelpText() const;
  const std::string& program() const { return program_; }

 private:
  struct Entry {
    std::vector<std::string> names;
    bool takesValue;
    std::function<void(const std::string&)> action;
  };
  const Entry* Find(const std::string& word) const;

  std::string program_, usage_, details_;
  std::vector<Entry> entries_;
  std::function<void(const std::string&)> operands_;
  std::function<bool(const std::string&, ArgumentCursor&)> custom_;
};

}  // namespace velk::tools
