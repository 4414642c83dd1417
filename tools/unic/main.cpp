// velk-unic: compiles .uni string sources into HII string packages (one per language, one
// after the other) and a header of STR_ constants.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/text_encoding.h"
#include "tools/unic/string_package.h"

using namespace velk::tools;

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output, header;
  bool quiet = false;
  CommandLine line("velk-unic", "velk-unic INPUT.uni... -o OUTPUT.bin [--header OUTPUT.h] [--quiet]",
                   "  Compiles the string sources into one string package per language and, with\n"
                   "  --header, a header of their STR_ ids; reports untranslated strings unless --quiet.");
  line.Option({"-o"}, [&](const std::string& v) { output = v; })
      .Option({"--header"}, [&](const std::string& v) { header = v; })
      .Flag({"--quiet"}, [&] { quiet = true; })
      .Operands([&](const std::string& v) { inputs.push_back(v); });
  if (auto status = line.Run(argc, argv)) return *status;
  if (inputs.empty() || output.empty()) return line.Fail("INPUT.uni and -o are needed");
  try {
    UniTable table;
    for (const std::string& input : inputs) table.ParseFile(input);
    if (table.languages().empty()) throw std::runtime_error(inputs[0] + ": no #langdef");
    table.AssignIds();
    std::vector<uint8_t> packages = BuildStringPackages(table);
    WriteFileBytes(output, std::string(packages.begin(), packages.end()));
    std::string origin = inputs[0].substr(inputs[0].find_last_of('/') + 1);
    if (!header.empty()) WriteFileBytes(header, StringIdHeader(table, origin));
    if (!quiet)
      for (const UniLanguage& language : table.languages()) {
        int missing = UntranslatedCount(table, language.code);
        if (missing)
          std::printf("velk-unic: %s: %d of %zu strings untranslated\n", language.code.c_str(), missing,
                      table.strings().size());
      }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
