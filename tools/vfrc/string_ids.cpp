/*
 * Maps string names to numeric ids and reads string references from the token stream. LoadHeader
 * or Add must have filled the map before Parse meets a name, while numeric references work without
 * it.
 */
#include "tools/vfrc/string_ids.h"

#include <sstream>

#include "tools/common/source_error.h"
#include "tools/common/text_encoding.h"

namespace velk::tools {

// Splits lines at white space, so the name, the '=' and the number must stand apart: "constexpr
// EFI_STRING_ID STR_TITLE = 5;" gives STR_TITLE the id 5. Other lines are skipped.
void StringIds::LoadHeader(const std::string& path) {
  std::istringstream in(ReadFileBytes(path));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // constexpr EFI_STRING_ID NAME = N;
    std::istringstream words(line);
    std::string constexprWord, type, name, equals, value;
    if (!(words >> constexprWord >> type >> name >> equals >> value)) continue;
    if (constexprWord != "constexpr" || type != "EFI_STRING_ID" || equals != "=" || value.back() != ';') continue;
    value.pop_back();
    ids_[name] = static_cast<uint16_t>(std::stoul(value));
    ++count;
  }
  // The count is per header, so a wrong file is reported even when an earlier header supplied ids.
  if (count == 0) throw SourceError(path, 1, "no string ids found");
}

// Numbers are only checked against 16 bits, not against the loaded ids.
uint16_t StringIds::Parse(TokenStream& in) const {
  if (in.Peek().kind == TokenKind::Number) {
    uint64_t v = in.Next().value;
    if (v > 0xFFFF) in.Fail("string id out of range");
    return static_cast<uint16_t>(v);
  }
  in.Expect("STRING_TOKEN");
  in.Expect("(");
  uint16_t id;
  if (in.Peek().kind == TokenKind::Number) {
    uint64_t v = in.Next().value;
    if (v > 0xFFFF) in.Fail("string id out of range");
    id = static_cast<uint16_t>(v);
  } else {
    Token name = in.ExpectIdentifier("a string name");
    auto it = ids_.find(name.text);
    if (it == ids_.end()) TokenStream::FailAt(name, "unknown string '" + name.text + "'");
    id = it->second;
  }
  in.Expect(")");
  return id;
}

}  // namespace velk::tools
