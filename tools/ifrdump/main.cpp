// velk-ifrdump: prints a forms package (as written by velk-vfrc) opcode by opcode; string
// packages and package lists are shown too.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/text_encoding.h"
#include "tools/ifrdump/package_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velk-ifrdump FORMS.ifr | STRINGS.bin | PACKAGE_LIST.bin\n");
    return 2;
  }
  try {
    std::string bytes = velk::tools::ReadFileBytes(argv[1]);
    std::fputs(velk::tools::DumpPackages(std::vector<uint8_t>(bytes.begin(), bytes.end())).c_str(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-ifrdump: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
