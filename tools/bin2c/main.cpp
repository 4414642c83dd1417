// velk-bin2c: turns a binary file into a C++ source and header (byte array and its size) that
// freestanding driver code can compile and link.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/c_array.h"
#include "tools/common/text_encoding.h"

using namespace velk::tools;

// Arguments are gathered into locals first, then the input is read whole and rendered as text, so
// a bad command line ends with 2 before a file is touched, while a read or write failure ends with
// 1. The source is written before the header, so a failing header leaves the new source in place.
int main(int argc, char** argv) {
  std::string input, symbol, source, header;
  std::vector<std::string> includes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advancing i here makes the loop's own ++i step past the value. Whatever follows is taken,
    // even text starting with '-'.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--symbol") symbol = value();
      else if (arg == "--source") source = value();
      else if (arg == "--header") header = value();
      else if (arg == "--include") includes.push_back(value());
      else if (!arg.empty() && arg[0] != '-' && input.empty()) input = arg;
      else throw std::runtime_error("unexpected argument " + arg);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velk-bin2c: %s\n", e.what());
      return 2;
    }
  }
  if (input.empty() || symbol.empty() || source.empty()) {
    std::fprintf(stderr, "usage: velk-bin2c INPUT --symbol NAME --source OUT.cpp [--header OUT.h [--include FILE]...]\n");
    return 2;
  }
  if (!IsIdentifier(symbol)) {
    std::fprintf(stderr, "velk-bin2c: %s is not a C identifier\n", symbol.c_str());
    return 2;
  }
  try {
    std::string data = ReadFileBytes(input);
    std::vector<uint8_t> bytes(data.begin(), data.end());
    // Keeps directories out of the generated text: "a/b.bin" gives "b.bin". Without a slash, npos
    // + 1 wraps to 0 and the whole name stays.
    std::string origin = input.substr(input.find_last_of('/') + 1);
    WriteFileBytes(source, ByteArraySource(symbol, bytes, origin));
    if (!header.empty()) {
      std::string text = ByteArrayHeader(symbol, bytes.size(), origin);
      for (const std::string& file : includes) text += "#include \"" + file + "\"\n";
      WriteFileBytes(header, text);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-bin2c: %s\n", e.what());
    return 1;
  }
  return 0;
}
