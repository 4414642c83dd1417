#include "tools/vfrc/storage_layout.h"

#include <algorithm>

namespace velk::tools {

namespace {

struct BuiltinType {
  const char* name;
  uint32_t size;
  uint32_t align;
};
// UINTN is fixed at 8 bytes, so the layouts are those of a 64-bit target. The HII types are
// entered as units: a date is a UINT16 and two UINT8, hence 4 bytes aligned to 2.
constexpr BuiltinType kBuiltins[] = {
    {"UINT8", 1, 1},  {"INT8", 1, 1},   {"CHAR8", 1, 1},        {"BOOLEAN", 1, 1},     {"UINT16", 2, 2},
    {"INT16", 2, 2},  {"CHAR16", 2, 2}, {"EFI_STRING_ID", 2, 2}, {"UINT32", 4, 4},     {"INT32", 4, 4},
    {"UINT64", 8, 8}, {"INT64", 8, 8},  {"UINTN", 8, 8},        {"EFI_HII_DATE", 4, 2}, {"EFI_HII_TIME", 3, 1},
    {"EFI_GUID", 16, 4},
};

// Rounds v up to a multiple of a, which must not be 0: AlignUp(5, 4) is 8 / 4 * 4 = 8, and
// AlignUp(8, 4) is 11 / 4 * 4 = 8.
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

}  // namespace

// Built-in names are looked up first, so they win over a structure of the same name. For a
// structure, the result points to the object that types_ owns.
FieldType StorageLayout::TypeNamed(const Token& name) const {
  for (const BuiltinType& b : kBuiltins)
    if (name.text == b.name) return FieldType{b.name, b.size, b.align, nullptr};
  if (const StructType* s = FindType(name.text)) return FieldType{s->name, s->size, s->align, s};
  TokenStream::FailAt(name, "unknown type '" + name.text + "'");
}

const StructType* StorageLayout::FindType(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

// Places fields as they are read. UINT8 a; UINT32 b; UINT16 c[3]; puts a at 0, b at 4 and c at 8,
// ending at 14, which the alignment of 4 pads to 16. Packed, the offsets are 0, 1 and 5 and the
// size is 11. A structure is registered only after its closing ';', so it cannot contain itself.
void StorageLayout::ParseStructure(TokenStream& in, bool packed) {
  bool isTypedef = in.Accept("typedef");
  Token start = in.Expect("struct");
  std::string tag;
  if (in.Peek().kind == TokenKind::Identifier) tag = in.Next().text;
  in.Expect("{");
  auto type = std::make_unique<StructType>();
  uint32_t offset = 0;
  while (!in.Accept("}")) {
    // Next does not move past the end token, so a missing '}' has to be caught here; the error
    // points to the "struct" that was left open.
    if (in.Peek().kind == TokenKind::End) TokenStream::FailAt(start, "unterminated structure");
    Token typeName = in.ExpectIdentifier("a field type");
    FieldType fieldType = TypeNamed(typeName);
    do {
      Field f;
      f.name = in.ExpectIdentifier("a field name").text;
      f.type = fieldType;
      if (in.Accept("[")) {
        f.isArray = true;
        f.count = static_cast<uint32_t>(in.ExpectNumber("an array length"));
        if (f.count == 0) in.Fail("array " + f.name + " has no elements");
        in.Expect("]");
      }
      for (const Field& other : type->fields)
        if (other.name == f.name) in.Fail("field " + f.name + " declared twice");
      uint32_t align = packed ? 1 : fieldType.align;
      offset = AlignUp(offset, align);
      f.offset = offset;
      offset += fieldType.size * f.count;
      // A packed structure keeps alignment 1, so it gets no padding at its end and none in front
      // of it when it is nested in another.
      type->align = std::max(type->align, align);
      type->fields.push_back(f);
    } while (in.Accept(","));
    in.Expect(";");
  }
  std::string name = tag;
  if (isTypedef) name = in.ExpectIdentifier("the type name").text;
  in.Expect(";");
  if (name.empty()) TokenStream::FailAt(start, "structure without a name");
  type->name = name;
  type->packed = packed;
  type->size = AlignUp(offset, type->align);
  if (types_.count(name)) TokenStream::FailAt(start, "type " + name + " declared twice");
  // The tag becomes a second key for a copy of the layout. The copy has to be made before the move
  // below empties type, and the tag stays out of order_, so structures() lists the declaration
  // once.
  if (!tag.empty() && tag != name) types_[tag] = std::make_unique<StructType>(*type);
  types_[name] = std::move(type);
  order_.push_back(name);
}

std::vector<const StructType*> StorageLayout::structures() const {
  std::vector<const StructType*> out;
  for (const std::string& name : order_) out.push_back(types_.at(name).get());
  return out;
}

// Both the name and the id must be unique, since references find a store by name and the id is its
// number in the package.
void StorageLayout::AddVarStore(const Token& at, VarStore store) {
  for (const VarStore& s : stores_) {
    if (s.name == store.name) TokenStream::FailAt(at, "variable store " + store.name + " declared twice");
    if (s.id == store.id) TokenStream::FailAt(at, "varid " + std::to_string(store.id) + " already used by " + s.name);
  }
  stores_.push_back(store);
}

// The result points into stores_, so it holds only until the next AddVarStore, which may
// reallocate the vector.
const VarStore* StorageLayout::FindStore(const std::string& name) const {
  for (const VarStore& s : stores_)
    if (s.name == name) return &s;
  return nullptr;
}

StorageRef StorageLayout::ParseReference(TokenStream& in) const {
  return ParseReferenceAfter(in, in.ExpectIdentifier("a variable store name"));
}

StorageRef StorageLayout::ParseReferenceAfter(TokenStream& in, const Token& storeName) const {
  const VarStore* store = FindStore(storeName.text);
  if (!store) TokenStream::FailAt(storeName, "unknown variable store '" + storeName.text + "'");
  StorageRef ref;
  ref.store = store;
  ref.text = storeName.text;
  if (in.Is("[") && store->nameValue) {  // the index of one of the store's names
    in.Next();
    uint64_t index = in.ExpectNumber("a name index");
    in.Expect("]");
    if (index >= store->nameIds.size())
      TokenStream::FailAt(storeName, "name index " + std::to_string(index) + " is outside " + store->name + " (" +
                                         std::to_string(store->nameIds.size()) + " names)");
    ref.offset = store->nameIds[index];
    ref.width = 0;  // the question decides
    ref.text += "[" + std::to_string(index) + "]";
    return ref;
  }
  if (store->nameValue) TokenStream::FailAt(storeName, store->name + " holds names; address a value as " + store->name + "[index]");
  if (in.Is("[")) {  // raw byte offset
    in.Next();
    uint64_t offset = in.ExpectNumber("a byte offset");
    in.Expect("]");
    if (offset >= store->size)
      TokenStream::FailAt(storeName, "offset " + std::to_string(offset) + " is outside " + store->name + " (" +
                                         std::to_string(store->size) + " bytes)");
    ref.offset = static_cast<uint16_t>(offset);
    ref.width = 0;  // the question decides
    ref.text += "[" + std::to_string(offset) + "]";
    return ref;
  }
  if (!store->type) TokenStream::FailAt(storeName, store->name + " has no structure; address it as " + store->name + "[offset]");
  const StructType* type = store->type;
  uint32_t offset = 0;
  for (;;) {
    in.Expect(".");
    Token fieldName = in.ExpectIdentifier("a field name");
    ref.text += "." + fieldName.text;
    const Field* field = nullptr;
    for (const Field& f : type->fields)
      if (f.name == fieldName.text) field = &f;
    if (!field) TokenStream::FailAt(fieldName, "unknown field '" + fieldName.text + "' in " + type->name);
    offset += field->offset;
    ref.width = field->type.size;
    ref.count = field->count;
    ref.isArray = field->isArray;
    ref.typeName = field->type.name;
    if (field->isArray && in.Is("[")) {
      in.Next();
      uint64_t index = in.ExpectNumber("an array index");
      in.Expect("]");
      if (index >= field->count) TokenStream::FailAt(fieldName, "index " + std::to_string(index) + " is outside " + ref.text);
      offset += static_cast<uint32_t>(index) * field->type.size;
      ref.text += "[" + std::to_string(index) + "]";
      ref.count = 1;
      ref.isArray = false;
    }
    if (field->type.structure && !ref.isArray && in.Is(".")) {
      type = field->type.structure;
      continue;
    }
    break;
  }
  if (offset > 0xFFFF) in.Fail(ref.text + " lies beyond 64 KiB");
  ref.offset = static_cast<uint16_t>(offset);
  return ref;
}

}  // namespace velk::tools
