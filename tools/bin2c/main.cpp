// velk-bin2c: turns a binary file into a C++ source and header (byte array and its size) that
// freestanding driver code can compile and link.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/c_array.h"
#include "tools/common/command_line.h"
#include "tools/common/text_encoding.h"

using namespace velk::tools;

int main(int argc, char** argv) {
  std::string input, symbol, source, header;
  std::vector<std::string> includes;
  CommandLine line("velk-bin2c", "velk-bin2c INPUT --symbol NAME --source OUT.cpp [--header OUT.h [--include FILE]...]",
                   "  Writes INPUT as a byte array NAME and its size NAMESize to OUT.cpp, and their\n"
                   "  declarations to OUT.h (which then includes each --include FILE).");
  line.Option({"--symbol"}, [&](const std::string& v) { symbol = v; })
      .Option({"--source"}, [&](const std::string& v) { source = v; })
      .Option({"--header"}, [&](const std::string& v) { header = v; })
      .Option({"--include"}, [&](const std::string& v) { includes.push_back(v); })
      .Operands([&](const std::string& v) {
        if (!input.empty()) throw CommandLineError("unexpected argument " + v);
        input = v;
      });
  if (auto status = line.Run(argc, argv)) return *status;
  if (input.empty() || symbol.empty() || source.empty()) return line.Fail("INPUT, --symbol and --source are needed");
  if (!IsIdentifier(symbol)) {
    std::fprintf(stderr, "velk-bin2c: %s is not a C identifier\n", symbol.c_str());
    return 2;
  }
  try {
    std::string data = ReadFileBytes(input);
    std::vector<uint8_t> bytes(data.begin(), data.end());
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
