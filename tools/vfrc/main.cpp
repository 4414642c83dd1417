// velk-vfrc: compiles a form-set source into a raw forms package (package header included)
// and, on request, a header with the form set GUID, variable store and question ids and a
// header with the default image of every variable store per default store.
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/text_encoding.h"
#include "tools/vfrc/default_images.h"
#include "tools/vfrc/form_compiler.h"

using namespace velk::tools;

namespace {

std::string DefaultPrefix(const std::string& input) {
  std::string stem = input.substr(input.find_last_of('/') + 1);
  stem = stem.substr(0, stem.find('.'));
  std::string prefix;
  for (char c : stem) prefix += std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) : '_';
  if (prefix.empty() || std::isdigit(static_cast<unsigned char>(prefix[0]))) prefix = "F" + prefix;
  return prefix;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, header, defaults, prefix;
  std::vector<std::string> stringHeaders, includeDirs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "-o" || arg == "--header" || arg == "--defaults" || arg == "--strings" || arg == "--prefix" || arg == "-I") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "-o") output = value;
      else if (arg == "-I") includeDirs.push_back(value);
      else if (arg == "--header") header = value;
      else if (arg == "--defaults") defaults = value;
      else if (arg == "--strings") stringHeaders.push_back(value);
      else prefix = value;
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      std::fprintf(stderr, "velk-vfrc: unexpected argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    std::fprintf(stderr,
                 "usage: velk-vfrc INPUT.vfr -o OUTPUT.ifr [--header OUTPUT.h] [--defaults DEFAULTS.h] "
                 "[--strings STRING_IDS.h]... "
                 "[--prefix NAME] [-I DIR]...\n");
    return 2;
  }
  try {
    StringIds strings;
    for (const std::string& path : stringHeaders) strings.LoadHeader(path);
    CompiledFormSet formSet = CompileFormSet(input, ReadFileBytes(input), strings, includeDirs);
    WriteFileBytes(output, std::string(formSet.package.begin(), formSet.package.end()));
    const std::string origin = input.substr(input.find_last_of('/') + 1);
    const std::string name = prefix.empty() ? DefaultPrefix(input) : prefix;
    if (!header.empty()) WriteFileBytes(header, FormSetHeader(formSet, name, origin));
    // From the package as written: the defaults are those the compiled questions carry.
    if (!defaults.empty()) WriteFileBytes(defaults, DefaultImagesHeader(DefaultImages(formSet.package), name, origin));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
