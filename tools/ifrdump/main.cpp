// velk-ifrdump: prints a forms package (as written by velk-vfrc) opcode by opcode; string
// packages and package lists are shown too.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/text_encoding.h"
#include "tools/ifrdump/package_text.h"

int main(int argc, char** argv) {
  std::string input;
  velk::tools::CommandLine line("velk-ifrdump", "velk-ifrdump FORMS.ifr | STRINGS.bin | PACKAGE_LIST.bin",
                                "  Prints a forms package opcode by opcode (scopes indented), a string package's\n"
                                "  strings, or every package of a package list.");
  line.Operands([&](const std::string& v) {
    if (!input.empty()) throw velk::tools::CommandLineError("unexpected argument " + v);
    input = v;
  });
  if (auto status = line.Run(argc, argv)) return *status;
  if (input.empty()) return line.Fail("no file given");
  try {
    std::string bytes = velk::tools::ReadFileBytes(input);
    std::fputs(velk::tools::DumpPackages(std::vector<uint8_t>(bytes.begin(), bytes.end())).c_str(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-ifrdump: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
  return 0;
}
