#include "tools/vfrc/attributes.h"

#include <string>

#include "uefi/ifr.h"

namespace velk::tools {

namespace {

// Flag names shared by questions; FlagBits() collects them in a byte of their own, apart from the
// statement's flags.
constexpr FlagName kQuestionFlags[] = {{"INTERACTIVE", EFI_IFR_FLAG_CALLBACK},
                                       {"RESET_REQUIRED", EFI_IFR_FLAG_RESET_REQUIRED},
                                       {"READ_ONLY", EFI_IFR_FLAG_READ_ONLY},
                                       {"RECONNECT_REQUIRED", EFI_IFR_FLAG_RECONNECT_REQUIRED}};

}  // namespace

// Any width other than 1, 2 or 4 is reported as 8 bytes.
uint8_t SizeFlagForWidth(uint32_t width) {
  switch (width) {
    case 1: return EFI_IFR_NUMERIC_SIZE_1;
    case 2: return EFI_IFR_NUMERIC_SIZE_2;
    case 4: return EFI_IFR_NUMERIC_SIZE_4;
    default: return EFI_IFR_NUMERIC_SIZE_8;
  }
}
// Width 1 gives 0xFF and width 2 gives 0xFFFF. Width 8 is handled apart because shifting a 64-bit
// value by 64 is undefined.
uint64_t MaxForWidth(uint32_t width) { return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1; }

EFI_GUID AttributeReader::Guid() {
  Token open = in_.Expect("{");
  std::vector<uint64_t> parts;
  // Set while inside the inner braces: the first closing brace then ends only the byte group, and
  // the next one ends the GUID. Without an inner group the first closing brace ends it.
  bool nested = false;
  for (;;) {
    if (in_.Accept("{")) {
      nested = true;
      continue;
    }
    if (in_.Accept("}")) {
      if (!nested) break;
      nested = false;
      continue;
    }
    parts.push_back(in_.ExpectNumber("a GUID part"));
    in_.Accept(",");
  }
  if (parts.size() != 11) TokenStream::FailAt(open, "a GUID has 11 parts {D1, D2, D3, {8 bytes}}");
  EFI_GUID g{};
  // Checked before the casts below, which would otherwise drop the high bits silently.
  if (parts[0] > 0xFFFFFFFF || parts[1] > 0xFFFF || parts[2] > 0xFFFF) TokenStream::FailAt(open, "GUID part too large");
  g.Data1 = static_cast<uint32_t>(parts[0]);
  g.Data2 = static_cast<uint16_t>(parts[1]);
  g.Data3 = static_cast<uint16_t>(parts[2]);
  for (int i = 0; i < 8; ++i) {
    if (parts[3 + i] > 0xFF) TokenStream::FailAt(open, "GUID byte too large");
    g.Data4[i] = static_cast<uint8_t>(parts[3 + i]);
  }
  return g;
}

Value AttributeReader::ReadValue() {
  Value v;
  v.at = in_.Peek();
  if (in_.Is("STRING_TOKEN")) {
    v.kind = Value::Kind::String;
    v.magnitude = strings_.Parse(in_);
    return v;
  }
  if (in_.Is("TRUE") || in_.Is("FALSE")) {
    v.kind = Value::Kind::Boolean;
    v.magnitude = in_.Next().text == "TRUE";
    return v;
  }
  v.negative = in_.Accept("-");
  v.magnitude = in_.ExpectNumber("a value");
  if (!v.negative && (in_.Is("/") || in_.Is(":"))) {
    std::string sep = in_.Peek().text;
    v.kind = sep == "/" ? Value::Kind::Date : Value::Kind::Time;
    v.parts[0] = static_cast<uint16_t>(v.magnitude);
    for (int i = 1; i < 3; ++i) {
      in_.Expect(sep);
      v.parts[i] = static_cast<uint16_t>(in_.ExpectNumber("a date or time part"));
    }
  }
  return v;
}

uint64_t NumberFor(const Value& v, uint32_t width, const std::string& what) {
  if (v.kind != Value::Kind::Number && v.kind != Value::Kind::Boolean)
    TokenStream::FailAt(v.at, what + " must be a number");
  uint64_t max = MaxForWidth(width);
  if (v.negative) {
    // The lowest signed value is one further from zero than the highest. For width 1, max is 255
    // and (255 >> 1) + 1 is 128, so -128 passes and -129 fails.
    if (v.magnitude > (max >> 1) + 1)
      TokenStream::FailAt(v.at, what + " -" + std::to_string(v.magnitude) + " is outside the storage width of " +
                                    std::to_string(width) + " byte(s)");
    // Two's complement cut to the width: -1 in 2 bytes becomes 0xFFFF. Positive values may use the
    // full unsigned range, so 65535 encodes to the same bits.
    return (~v.magnitude + 1) & max;
  }
  if (v.magnitude > max)
    TokenStream::FailAt(v.at, what + " " + std::to_string(v.magnitude) + " is outside the storage width of " +
                                  std::to_string(width) + " byte(s)");
  return v.magnitude;
}

// The lookup happens while the attribute is read, so a store must already be in the map when a
// statement names it.
uint16_t AttributeReader::DefaultStoreNamed(const Token& name) const {
  auto it = defaultStores_.find(name.text);
  if (it == defaultStores_.end()) TokenStream::FailAt(name, "unknown defaultstore '" + name.text + "'");
  return it->second;
}

Attributes AttributeReader::Read(const Token& keyword, const std::set<std::string>& allowed) {
  Attributes a;
  a.keyword = keyword;
  while (in_.Peek().kind == TokenKind::Identifier && in_.Is("=", 1)) {
    Token key = in_.Next();
    in_.Next();
    if (!allowed.count(key.text)) TokenStream::FailAt(key, "'" + key.text + "' is not an attribute of " + keyword.text);
    if (key.text != "default" && key.text != "defaultstore" && key.text != "text" &&
        !(key.text == "name" && keyword.text == "namevaluevarstore") && a.seen.count(key.text))
      TokenStream::FailAt(key, key.text + " given twice");
    a.seen[key.text] = key;
    const std::string& k = key.text;
    if (k == "prompt") a.prompt = strings_.Parse(in_);
    else if (k == "help") a.help = strings_.Parse(in_);
    else if (k == "title") a.title = strings_.Parse(in_);
    else if (k == "config") a.config = strings_.Parse(in_);
    else if (k == "text") {
      if (a.textTwo) TokenStream::FailAt(key, "text given more than twice");
      (a.text ? a.textTwo : a.text) = strings_.Parse(in_);
    }
    else if (k == "varid") {
      if (keyword.text.find("varstore") != std::string::npos) a.varStoreId = Number16("varid");
      else a.storage = layout_.ParseReference(in_);
    } else if (k == "questionid" || k == "key") {
      uint16_t id = Number16("question id");
      if (id == 0) TokenStream::FailAt(key, "question id 0 is not allowed");
      if (a.questionId && *a.questionId != id) TokenStream::FailAt(key, "question id given twice");
      a.questionId = id;
    } else if (k == "name" && keyword.text == "namevaluevarstore") {
      a.names.push_back(strings_.Parse(in_));
    } else if (k == "name") {
      if (in_.Peek().kind != TokenKind::Identifier && in_.Peek().kind != TokenKind::Number)
        in_.Fail("expected a name but found '" + in_.Peek().text + "'");
      a.name = in_.Next().text;
    }
    else if (k == "flags") {
      do a.flags.push_back(in_.Next());
      while (in_.Accept("|"));
    } else if (k == "minimum") a.minimum = ReadValue();
    else if (k == "maximum") a.maximum = ReadValue();
    else if (k == "step") a.step = ReadValue();
    else if (k == "value") a.value = ReadValue();
    else if (k == "minsize") a.minSize = in_.ExpectNumber("minsize");
    else if (k == "maxsize") a.maxSize = in_.ExpectNumber("maxsize");
    else if (k == "maxcontainers") a.maxContainers = in_.ExpectNumber("maxcontainers");
    else if (k == "attribute") a.attribute = in_.ExpectNumber("attribute");
    else if (k == "size") a.size = in_.ExpectNumber("size");
    else if (k == "default") a.defaults.push_back(DefaultValue{ReadValue(), EFI_HII_DEFAULT_CLASS_STANDARD});
    else if (k == "defaultstore") {
      uint16_t store = DefaultStoreNamed(in_.ExpectIdentifier("a defaultstore name"));
      if (!a.defaults.empty()) a.defaults.back().store = store;
      else a.defaultStore = store;
    } else if (k == "guid") a.guid = Guid();
    else if (k == "formsetguid") a.formSetGuid = Guid();
    else if (k == "refreshguid") a.refreshGuid = Guid();
    else if (k == "varstoredevice") a.varStoreDevice = strings_.Parse(in_);
    else if (k == "formid") a.formId = Number16("form id");
    else if (k == "question") {
      Token t = in_.Next();
      a.questionRef = t.kind == TokenKind::Number ? std::to_string(t.value) : t.text;
    }
    in_.Accept(",");
  }
  return a;
}

uint16_t AttributeReader::Number16(const std::string& what) {
  // Taken before the number is consumed, so that the range error points at it and not at the token
  // behind it.
  Token t = in_.Peek();
  uint64_t v = in_.ExpectNumber(what);
  if (v > 0xFFFF) TokenStream::FailAt(t, what + " " + std::to_string(v) + " does not fit 16 bits");
  return static_cast<uint16_t>(v);
}

// Returns the statement's own bits and ORs question bits into *questionFlags, keeping those
// already set there. Pass null for a statement without question flags; a name such as INTERACTIVE
// is then unknown unless it is in own. For "INTERACTIVE | 4" the callback bit goes to
// *questionFlags and 4 is returned.
uint8_t FlagBits(const Attributes& a, const std::vector<FlagName>& own, uint8_t* questionFlags) {
  uint8_t bits = 0;
  for (const Token& f : a.flags) {
    if (f.kind == TokenKind::Number) {
      if (f.value > 0xFF) TokenStream::FailAt(f, "flags value too large");
      bits |= static_cast<uint8_t>(f.value);
      continue;
    }
    bool known = false;
    if (questionFlags)
      for (const FlagName& q : kQuestionFlags)
        if (f.text == q.name) {
          *questionFlags |= q.bits;
          known = true;
        }
    // Searched even after a match among the question flags, so a name found in both tables sets
    // its bits in both bytes.
    for (const FlagName& o : own)
      if (f.text == o.name) {
        bits |= o.bits;
        known = true;
      }
    if (!known) TokenStream::FailAt(f, "unknown flag '" + f.text + "' for " + a.keyword.text);
  }
  return bits;
}


}  // namespace velk::tools
