// The form compiler: a form-set source (formset, varstores, forms, statements, questions and
// conditions) to one IFR forms package, byte-exact to the UEFI opcode layouts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vfrc/string_ids.h"
#include "uefi/base.h"

namespace velk::tools {

struct CompiledFormSet {
  std::vector<uint8_t> package;  // forms package, package header included
  EFI_GUID guid{};
  struct Constant {
    std::string name;
    uint16_t value;
  };
  std::vector<Constant> questions;  // named questions and questions with storage
  std::vector<Constant> varStores;
  std::string structures;   // C++ declarations of the source's structures, with layout checks
  std::string cStructures;  // the same as C typedefs
};

// Throws SourceError (file:line) on any error in the source. #include "x" files are searched next
// to the source, then in includeDirs.
CompiledFormSet CompileFormSet(const std::string& file, const std::string& text, const StringIds& strings,
                               const std::vector<std::string>& includeDirs = {});

// Header text with the source's structures (so driver code shares their layout),
// PREFIX_FORMSET_GUID, PREFIX_VARSTORE_<name> and PREFIX_QID_<name> constants.
std::string FormSetHeader(const CompiledFormSet& formSet, const std::string& prefix, const std::string& origin);
// The same names for C code: typedefs and #defines, after the includer's own UEFI types.
std::string FormSetCHeader(const CompiledFormSet& formSet, const std::string& prefix, const std::string& origin);

}  // namespace velk::tools
