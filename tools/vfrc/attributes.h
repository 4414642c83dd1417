// Reading the attribute lists of form-set statements ("key = value, ..."), values, GUIDs and
// flags, with the checks that values fit their storage.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/vfrc/storage_layout.h"
#include "tools/vfrc/string_ids.h"
#include "tools/vfrc/vfr_lexer.h"
#include "uefi/ifr.h"

namespace velk::tools {

// A value as written: a number (maybe negative), TRUE/FALSE, a date y/m/d, a time h:m:s or a
// string STRING_TOKEN(NAME) (its id in `magnitude`).
struct Value {
  enum class Kind { Number, Boolean, Date, Time, String } kind = Kind::Number;
  uint64_t magnitude = 0;
  bool negative = false;
  uint16_t parts[3] = {0, 0, 0};
  Token at;
};

struct DefaultValue {
  Value value;
  uint16_t store = EFI_HII_DEFAULT_CLASS_STANDARD;
};

struct Attributes {
  Token keyword;
  std::map<std::string, Token> seen;
  std::optional<std::string> name;
  std::optional<uint16_t> questionId, varStoreId;
  std::optional<StorageRef> storage;
  std::optional<uint16_t> prompt, help, text, textTwo, config, title, formId;
  std::vector<Token> flags;
  std::optional<Value> minimum, maximum, step, value;
  std::optional<uint64_t> minSize, maxSize, maxContainers, attribute, size;
  std::vector<DefaultValue> defaults;
  std::optional<uint16_t> defaultStore;
  std::optional<EFI_GUID> guid, formSetGuid, refreshGuid;
  std::optional<uint16_t> varStoreDevice;  // string id of the device path of the question's storage
  std::vector<uint16_t> names;             // namevaluevarstore: the name strings, in order
  std::optional<std::string> questionRef;  // goto target question: a name or a number
  std::optional<Token> typeName;
};

struct FlagName {
  const char* name;
  uint8_t bits;
};
// Reads attributes, values and GUIDs at the cursor of `in`.
class AttributeReader {
 public:
  AttributeReader(TokenStream& in, const StorageLayout& layout, const StringIds& strings,
                  const std::map<std::string, uint16_t>& defaultStores)
      : in_(in), layout_(layout), strings_(strings), defaultStores_(defaultStores) {}

  // key = value pairs separated by commas, up to the first token that is not "name =".
  // Keys outside `allowed` are errors.
  Attributes Read(const Token& keyword, const std::set<std::string>& allowed);
  Value ReadValue();  // number (maybe negative), TRUE/FALSE, y/m/d or h:m:s
  EFI_GUID Guid();    // {D1, D2, D3, {B0, ..., B7}} or the 11 parts flat
  uint16_t Number16(const std::string& what);
  uint16_t DefaultStoreNamed(const Token& name) const;

 private:
  TokenStream& in_;
  const StorageLayout& layout_;
  const StringIds& strings_;
  const std::map<std::string, uint16_t>& defaultStores_;
};

// Encodes a number into `width` bytes; an error when it does not fit.
uint64_t NumberFor(const Value& v, uint32_t width, const std::string& what);
// Question flags (into *questionFlags) plus the statement's own flag names; numbers are taken
// as they are.
uint8_t FlagBits(const Attributes& a, const std::vector<FlagName>& own, uint8_t* questionFlags);
uint8_t SizeFlagForWidth(uint32_t width);
uint64_t MaxForWidth(uint32_t width);

}  // namespace velk::tools
