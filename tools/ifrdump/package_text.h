// Readable text of HII data as the tools write it: a forms package, a run of packages (such
// as the string packages of all languages), or a package list with its header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velk::tools {

// One line per string: "id: text" (UTF-8), after a line naming the language.
std::string DumpStringPackage(const std::vector<uint8_t>& package);
// Dispatches on the layout; throws std::runtime_error on malformed data.
std::string DumpPackages(const std::vector<uint8_t>& bytes);

}  // namespace velk::tools
