// Readable text of a forms package: one line per opcode with its fields, indented by scope.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velk::tools {

// Throws std::runtime_error when the package is not a well-formed forms package.
std::string DumpFormsPackage(const std::vector<uint8_t>& package);

}  // namespace velk::tools
