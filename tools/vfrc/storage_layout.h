// Layouts of variable stores: C-like structure declarations (natural alignment unless packed)
// and the lookup of a question's storage "Store.Field[.Sub][index]" or "Store[offset]".
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/vfrc/vfr_lexer.h"
#include "uefi/base.h"

namespace velk::tools {

struct StructType;

struct FieldType {
  std::string name;
  uint32_t size = 0;
  uint32_t align = 1;
  const StructType* structure = nullptr;  // for nested structures
};

struct Field {
  std::string name;
  FieldType type;
  uint32_t count = 1;  // array elements; 1 for scalars
  bool isArray = false;
  uint32_t offset = 0;
};

struct StructType {
  std::string name;
  std::vector<Field> fields;
  uint32_t size = 0;
  uint32_t align = 1;
  bool packed = false;
};

struct VarStore {
  std::string name;
  uint16_t id = 0;
  EFI_GUID guid{};
  uint32_t size = 0;
  const StructType* type = nullptr;  // null: raw bytes addressed by offset
  // A name/value store: its values are named by these strings, addressed as Store[index];
  // a question's storage "offset" is then the name's string id.
  std::vector<uint16_t> nameIds;
  bool nameValue = false;
};

// The storage a question refers to.
struct StorageRef {
  const VarStore* store = nullptr;
  uint16_t offset = 0;
  uint32_t width = 0;     // bytes of one value (element width for arrays)
  uint32_t count = 1;     // elements when the field is an array
  bool isArray = false;
  std::string typeName;   // element type ("UINT8", "EFI_HII_DATE", ...; "" for raw offsets)
  std::string text;       // as written, for messages
};

class StorageLayout {
 public:
  // At "struct" or "typedef": parses one declaration. `packed` is the #pragma pack state.
  void ParseStructure(TokenStream& in, bool packed);
  const StructType* FindType(const std::string& name) const;
  FieldType TypeNamed(const Token& name) const;  // throws for unknown types

  void AddVarStore(const Token& at, VarStore store);
  const VarStore* FindStore(const std::string& name) const;
  const std::vector<VarStore>& stores() const { return stores_; }
  // Structures in declaration order (typedef tags that differ from the name left out).
  std::vector<const StructType*> structures() const;

  // Parses Store.Field[.Sub][index] or Store[offset] at the cursor.
  StorageRef ParseReference(TokenStream& in) const;
  // The same, when the store's name has already been read.
  StorageRef ParseReferenceAfter(TokenStream& in, const Token& storeName) const;

 private:
  std::map<std::string, std::unique_ptr<StructType>> types_;
  std::vector<VarStore> stores_;
  std::vector<std::string> order_;
};

}  // namespace velk::tools
