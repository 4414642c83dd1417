// String ids a form set refers to as STRING_TOKEN(NAME): read from the header the string
// compiler generates (constexpr EFI_STRING_ID NAME = N;).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "tools/vfrc/vfr_lexer.h"

namespace velk::tools {

class StringIds {
 public:
  void LoadHeader(const std::string& path);
  void Add(const std::string& name, uint16_t id) { ids_[name] = id; }
  // STRING_TOKEN(NAME), STRING_TOKEN(number) or a bare number.
  uint16_t Parse(TokenStream& in) const;

 private:
  std::map<std::string, uint16_t> ids_;
};

}  // namespace velk::tools
