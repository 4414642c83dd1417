#include "tools/common/command_line.h"

#include <cstdio>
#include <exception>

#ifndef VELK_VERSION
#define VELK_VERSION "0.0.0"
#endif

namespace velk::tools {

std::string VelkVersion() { return VELK_VERSION; }

const std::string& ArgumentCursor::Value(const std::string& option) {
  if (AtEnd()) throw CommandLineError(option + " needs a value");
  return Take();
}

CommandLine::CommandLine(std::string program, std::string usage, std::string details)
    : program_(std::move(program)), usage_(std::move(usage)), details_(std::move(details)) {}

CommandLine& CommandLine::Flag(std::vector<std::string> names, std::function<void()> action) {
  entries_.push_back({std::move(names), false, [action](const std::string&) { action(); }});
  return *this;
}

CommandLine& CommandLine::Option(std::vector<std::string> names, std::function<void(const std::string&)> action) {
  entries_.push_back({std::move(names), true, std::move(action)});
  return *this;
}

CommandLine& CommandLine::Operands(std::function<void(const std::string&)> action) {
  operands_ = std::move(action);
  return *this;
}

CommandLine& CommandLine::Custom(std::function<bool(const std::string&, ArgumentCursor&)> handler) {
  custom_ = std::move(handler);
  return *this;
}

const CommandLine::Entry* CommandLine::Find(const std::string& word) const {
  for (const Entry& entry : entries_)
    for (const std::string& name : entry.names)
      if (name == word) return &entry;
  return nullptr;
}

CommandLine::Outcome CommandLine::Parse(std::vector<std::string> words) const {
  ArgumentCursor cursor(std::move(words));
  bool onlyOperands = false;
  auto operand = [&](const std::string& word) {
    if (!operands_) throw CommandLineError("unexpected argument " + word);
    operands_(word);
  };
  while (!cursor.AtEnd()) {
    const std::string word = cursor.Take();
    if (onlyOperands || word == "-" || !word.starts_with("-")) {
      operand(word);
    } else if (word == "--") {
      onlyOperands = true;
    } else if (word == "-h" || word == "--help") {
      return Outcome::Help;
    } else if (word == "--version") {
      return Outcome::Version;
    } else if (custom_ && custom_(word, cursor)) {
    } else if (const Entry* entry = Find(word)) {
      entry->action(entry->takesValue ? cursor.Value(word) : std::string());
    } else {
      throw CommandLineError("unknown option " + word);
    }
  }
  return Outcome::Run;
}

std::optional<int> CommandLine::Run(int argc, char** argv) const {
  try {
    switch (Parse(std::vector<std::string>(argv + 1, argv + argc))) {
      case Outcome::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
      case Outcome::Version:
        std::printf("%s %s\n", program_.c_str(), VELK_VERSION);
        return 0;
      case Outcome::Run:
        return std::nullopt;
    }
  } catch (const std::exception& e) {  // a refused value (std::stoi included) is a usage error too
    return Fail(e.what());
  }
  return std::nullopt;
}

int CommandLine::Fail(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), message.c_str(), UsageText().c_str());
  return 2;
}

std::string CommandLine::UsageText() const {
  std::string text;
  size_t start = 0;
  bool first = true;
  while (start < usage_.size()) {
    size_t end = usage_.find('\n', start);
    if (end == std::string::npos) end = usage_.size();
    text += (first ? "usage: " : "       ") + usage_.substr(start, end - start) + "\n";
    first = false;
    start = end + 1;
  }
  return text;
}

std::string CommandLine::HelpText() const {
  std::string text = UsageText();
  if (!details_.empty()) text += "\n" + details_ + (details_.ends_with("\n") ? "" : "\n");
  text += "\n  -h, --help    this text\n  --version     the program's version\n";
  return text;
}

}  // namespace velk::tools
