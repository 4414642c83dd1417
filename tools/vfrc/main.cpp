// velk-vfrc: compiles a form-set source into a raw forms package (package header included)
// and, on request, a header with the form set GUID, variable store and question ids and a
// header with the default image of every variable store per default store.
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/text_encoding.h"
#include "tools/vfrc/default_images.h"
#include "tools/vfrc/form_compiler.h"

using namespace velk::tools;

namespace {

// Takes the file name up to its first dot, in upper case, with anything but letters and digits
// turned into '_': "forms/setup-menu.v2.vfr" gives SETUP_MENU. Without a slash, find_last_of
// returns npos and npos + 1 wraps to 0, so the whole input is used.
std::string DefaultPrefix(const std::string& input) {
  std::string stem = input.substr(input.find_last_of('/') + 1);
  stem = stem.substr(0, stem.find('.'));
  std::string prefix;
  for (char c : stem) prefix += std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) : '_';
  // The prefix starts C++ identifiers, so it must not begin with a digit: "2nd" becomes F2ND, and
  // an empty stem becomes F.
  if (prefix.empty() || std::isdigit(static_cast<unsigned char>(prefix[0]))) prefix = "F" + prefix;
  return prefix;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, header, cHeader, defaults, prefix;
  std::vector<std::string> stringHeaders, includeDirs;
  CommandLine line("velk-vfrc",
                   "velk-vfrc INPUT.vfr -o OUTPUT.ifr [--header OUTPUT.h] [--c-header OUTPUT.h] [--defaults DEFAULTS.h] "
                   "[--strings STRING_IDS.h]... [--prefix NAME] [-I DIR]...",
                   "  Compiles a form-set source into a forms package. --header writes the form set\n"
                   "  GUID, its structures and its question ids (C++), --c-header the same for C\n"
                   "  (#define, typedef); --defaults the default image of each\n"
                   "  variable store per default store; --strings reads the STR_ ids the source names;\n"
                   "  -I adds a folder to search for #include files; NAME prefixes the generated names\n"
                   "  (default: the source's file name).");
  line.Option({"-o"}, [&](const std::string& v) { output = v; })
      .Option({"-I"}, [&](const std::string& v) { includeDirs.push_back(v); })
      .Option({"--header"}, [&](const std::string& v) { header = v; })
      .Option({"--c-header"}, [&](const std::string& v) { cHeader = v; })
      .Option({"--defaults"}, [&](const std::string& v) { defaults = v; })
      .Option({"--strings"}, [&](const std::string& v) { stringHeaders.push_back(v); })
      .Option({"--prefix"}, [&](const std::string& v) { prefix = v; })
      .Operands([&](const std::string& v) {
        if (!input.empty()) throw CommandLineError("unexpected argument " + v);
        input = v;
      });
  if (auto status = line.Run(argc, argv)) return *status;
  if (input.empty() || output.empty()) return line.Fail("INPUT.vfr and -o are needed");
  try {
    StringIds strings;
    for (const std::string& path : stringHeaders) strings.LoadHeader(path);
    CompiledFormSet formSet = CompileFormSet(input, ReadFileBytes(input), strings, includeDirs);
    WriteFileBytes(output, std::string(formSet.package.begin(), formSet.package.end()));
    const std::string origin = input.substr(input.find_last_of('/') + 1);
    const std::string name = prefix.empty() ? DefaultPrefix(input) : prefix;
    if (!header.empty()) WriteFileBytes(header, FormSetHeader(formSet, name, origin));
    if (!cHeader.empty()) WriteFileBytes(cHeader, FormSetCHeader(formSet, name, origin));
    // From the package as written: the defaults are those the compiled questions carry.
    if (!defaults.empty()) WriteFileBytes(defaults, DefaultImagesHeader(DefaultImages(formSet.package), name, origin));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
