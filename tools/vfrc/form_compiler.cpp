#include "tools/vfrc/form_compiler.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "tools/common/source_error.h"
#include "tools/vfrc/attributes.h"
#include "tools/vfrc/expression.h"
#include "tools/vfrc/ifr_opcode.h"
#include "tools/vfrc/storage_layout.h"

namespace velk::tools {

namespace {

// Class GUID of setup form sets, used when the source names none.
constexpr EFI_GUID kPlatformSetupClassGuid = {0x93039971, 0x8545, 0x4B04, {0xB4, 0x5E, 0x32, 0xEB, 0x83, 0x26, 0x04, 0x0E}};
constexpr uint16_t kNoVarOffset = 0xFFFF;  // questions without storage

struct Question {
  std::optional<std::string> name;
  std::string constantName;
  uint16_t id = 0;  // 0: assigned at the end
  std::vector<size_t> idOffsets;
  Token at;
};

class Compiler {
 public:
  Compiler(const std::string& file, const std::string& text, const StringIds& strings,
           const std::vector<std::string>& includeDirs)
      : in_(Tokenize(file, text, includeDirs)), strings_(strings) {}

  CompiledFormSet Run() {
    TopLevel();
    for (const auto& [form, at] : gotoTargets_)
      if (!formIds_.count(form)) TokenStream::FailAt(at, "goto names form " + std::to_string(form) + ", which this form set does not have");
    ResolveQuestions();
    CompiledFormSet result;
    ByteBuffer package;
    if (out_.size() + 4 > 0xFFFFFF) in_.Fail("forms package exceeds 16 MiB");
    package.u32((out_.size() + 4) | (uint32_t{EFI_HII_PACKAGE_FORMS} << 24));
    package.append(out_.bytes());
    result.package = package.bytes();
    result.guid = formSetGuid_;
    std::set<std::string> names;
    for (const Question& q : questions_)
      if (!q.constantName.empty() && names.insert(q.constantName).second)
        result.questions.push_back({q.constantName, q.id});
    for (const VarStore& s : layout_.stores()) result.varStores.push_back({s.name, s.id});
    result.structures = StructureDeclarations(false);
    result.cStructures = StructureDeclarations(true);
    return result;
  }

 private:
  // ---- output --------------------------------------------------------------
  void Emit(const IfrOpcode& op) {
    size_t base = out_.size();
    try {
      out_.append(op.Finish());
    } catch (const std::length_error&) {
      in_.Fail("opcode too long for IFR (127 bytes at most)");
    }
    for (QuestionFixup f : op.fixups) {
      f.offset += base;
      fixups_.push_back(f);
    }
  }
  void EmitEnd() { Emit(EndOpcode()); }

  // The closing word of an enclosing scope met while `open` is still open.
  void FailIfEnclosingCloser(const Token& open, const std::string& endWord) {
    static const std::set<std::string> closers = {"endform", "endformset", "endif", "endoneof", "endcheckbox",
                                                  "endnumeric", "endstring", "endlist", "enddate", "endtime",
                                                  "endaction", "endresetbutton", "endpassword"};
    const Token& t = in_.Peek();
    if (t.kind == TokenKind::End || (t.kind == TokenKind::Identifier && closers.count(t.text) && t.text != endWord))
      TokenStream::FailAt(open, "unterminated " + open.text + ": missing " + endWord);
  }

  void Require(const Attributes& a, bool present, const std::string& what) {
    if (!present) TokenStream::FailAt(a.keyword, a.keyword.text + " needs " + what);
  }

  // ---- questions ------------------------------------------------------------
  // Registers the question and writes its header (prompt, help, id, storage, flags).
  void QuestionHeader(IfrOpcode& op, const Attributes& a, uint8_t questionFlags) {
    Require(a, a.prompt.has_value(), "a prompt");
    Require(a, a.help.has_value(), "a help text");
    Question q;
    q.at = a.keyword;
    q.name = a.name;
    if (a.name) q.constantName = *a.name;
    else if (a.storage) {
      for (char c : a.storage->text) q.constantName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      while (!q.constantName.empty() && q.constantName.back() == '_') q.constantName.pop_back();
    }
    if (a.questionId) {
      auto it = explicitIds_.find(*a.questionId);
      if (it != explicitIds_.end())
        TokenStream::FailAt(a.seen.count("questionid") ? a.seen.at("questionid") : a.seen.at("key"),
                            "duplicate question id " + std::to_string(*a.questionId) + " (first used at line " +
                                std::to_string(it->second) + ")");
      explicitIds_[*a.questionId] = a.keyword.line;
      q.id = *a.questionId;
    }
    size_t index = questions_.size();
    if (a.name) {
      if (!byName_.emplace(QuestionKeyForName(*a.name), index).second)
        TokenStream::FailAt(a.keyword, "question name " + *a.name + " used twice");
    }
    if (a.storage) byStorage_.emplace(QuestionKeyForStorage(*a.storage), index);

    op.bytes.u16(*a.prompt);
    op.bytes.u16(*a.help);
    q.idOffsets.push_back(op.bytes.size());  // relative to the opcode for now
    op.bytes.u16(q.id);
    op.bytes.u16(a.storage ? a.storage->store->id : 0);
    op.bytes.u16(a.storage ? a.storage->offset : kNoVarOffset);
    op.bytes.u8(questionFlags);
    questions_.push_back(q);
  }
  // After Emit: makes the question's id offset absolute.
  void PlaceQuestion(size_t opcodeStart) { questions_.back().idOffsets.back() += opcodeStart; }

  void EmitQuestion(const IfrOpcode& op) {
    size_t start = out_.size();
    Emit(op);
    PlaceQuestion(start);
  }
  // A scoped question and the tags of its attribute list that live in its scope.
  void EmitQuestion(const IfrOpcode& op, const Attributes& a) {
    EmitQuestion(op);
    if (a.varStoreDevice) {
      IfrOpcode device(EFI_IFR_VARSTORE_DEVICE_OP);
      device.bytes.u16(*a.varStoreDevice);
      Emit(device);
    }
    if (a.refreshGuid) Emit(RefreshId(*a.refreshGuid));
  }
  static IfrOpcode RefreshId(const EFI_GUID& group) {
    IfrOpcode op(EFI_IFR_REFRESH_ID_OP);
    op.bytes.guid(group);
    return op;
  }

  void EmitDefault(const DefaultValue& d, uint8_t type, uint32_t width) {
    IfrOpcode op(EFI_IFR_DEFAULT_OP);
    op.bytes.u16(d.store);
    op.bytes.u8(type);
    const Value& v = d.value;
    if (type == EFI_IFR_TYPE_DATE) {
      if (v.kind != Value::Kind::Date) TokenStream::FailAt(v.at, "a date default is written year/month/day");
      op.bytes.u16(v.parts[0]);
      op.bytes.u8(v.parts[1]);
      op.bytes.u8(v.parts[2]);
    } else if (type == EFI_IFR_TYPE_TIME) {
      if (v.kind != Value::Kind::Time) TokenStream::FailAt(v.at, "a time default is written hour:minute:second");
      for (uint16_t p : v.parts) op.bytes.u8(p);
    } else if (type == EFI_IFR_TYPE_STRING) {
      if (v.kind != Value::Kind::String) TokenStream::FailAt(v.at, "a string default is written STRING_TOKEN(NAME)");
      op.bytes.u16(static_cast<uint16_t>(v.magnitude));
    } else {
      if (v.kind == Value::Kind::String) TokenStream::FailAt(v.at, "a string is no default for this question");
      op.bytes.put(NumberFor(v, width, "default"), static_cast<int>(width));
    }
    Emit(op);
  }

  // Storage width for a numeric-like question: the field's width, or NUMERIC_SIZE flags for a
  // raw offset.
  uint32_t StorageWidth(const Attributes& a, uint8_t ownFlags) {
    Require(a, a.storage.has_value(), "varid = Store.Field");
    const StorageRef& s = *a.storage;
    if (s.isArray) TokenStream::FailAt(a.keyword, s.text + " is an array; " + a.keyword.text + " needs one value");
    if (s.width == 0) return 1u << (ownFlags & EFI_IFR_NUMERIC_SIZE);
    if (s.width != 1 && s.width != 2 && s.width != 4 && s.width != 8)
      TokenStream::FailAt(a.keyword, s.text + " is " + std::to_string(s.width) + " bytes wide; " + a.keyword.text +
                                         " needs 1, 2, 4 or 8");
    bool sizeGiven = false;
    for (const Token& f : a.flags) sizeGiven |= f.text.rfind("NUMERIC_SIZE_", 0) == 0;
    if (sizeGiven && (1u << (ownFlags & EFI_IFR_NUMERIC_SIZE)) != s.width)
      TokenStream::FailAt(a.keyword, "NUMERIC_SIZE flag does not match the " + std::to_string(s.width) +
                                         "-byte field " + s.text);
    if (s.store->size < s.offset + s.width) TokenStream::FailAt(a.keyword, s.text + " lies outside its store");
    return s.width;
  }

  const std::vector<FlagName> kNumericFlags = {
      {"NUMERIC_SIZE_1", EFI_IFR_NUMERIC_SIZE_1}, {"NUMERIC_SIZE_2", EFI_IFR_NUMERIC_SIZE_2},
      {"NUMERIC_SIZE_4", EFI_IFR_NUMERIC_SIZE_4}, {"NUMERIC_SIZE_8", EFI_IFR_NUMERIC_SIZE_8},
      {"DISPLAY_INT_DEC", EFI_IFR_DISPLAY_INT_DEC}, {"DISPLAY_UINT_DEC", EFI_IFR_DISPLAY_UINT_DEC},
      {"DISPLAY_UINT_HEX", EFI_IFR_DISPLAY_UINT_HEX}};

  void Numeric(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid", "varstoredevice", "minimum",
                                        "maximum", "step", "default", "defaultstore"});
    uint8_t qflags = 0;
    uint8_t own = FlagBits(a, kNumericFlags, &qflags);
    uint32_t width = StorageWidth(a, own);
    own = static_cast<uint8_t>((own & ~EFI_IFR_NUMERIC_SIZE) | SizeFlagForWidth(width));
    bool displayGiven = false;
    for (const Token& f : a.flags) displayGiven |= f.text.rfind("DISPLAY_", 0) == 0;
    if (!displayGiven) own |= EFI_IFR_DISPLAY_UINT_DEC;
    // Signed display compares the values as two's complement numbers of the storage width.
    bool isSigned = (own & EFI_IFR_DISPLAY) == EFI_IFR_DISPLAY_INT_DEC;
    uint64_t min = a.minimum ? NumberFor(*a.minimum, width, "minimum") : isSigned ? 1ull << (8 * width - 1) : 0;
    uint64_t max = a.maximum ? NumberFor(*a.maximum, width, "maximum") : MaxForWidth(width) >> (isSigned ? 1 : 0);
    uint64_t step = a.step ? NumberFor(*a.step, width, "step") : 0;
    auto ordered = [&](uint64_t v) {
      uint64_t signBit = 1ull << (8 * width - 1);
      return isSigned ? static_cast<int64_t>(width == 8 ? v : (v ^ signBit) - signBit) : static_cast<int64_t>(v ^ (1ull << 63));
    };
    if (ordered(min) > ordered(max)) TokenStream::FailAt(kw, "minimum is above maximum");
    IfrOpcode op(EFI_IFR_NUMERIC_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u8(own);
    op.bytes.put(min, width);
    op.bytes.put(max, width);
    op.bytes.put(step, width);
    EmitQuestion(op.Scoped(), a);
    for (const DefaultValue& d : a.defaults) {
      uint64_t v = NumberFor(d.value, width, "default");
      if (ordered(v) < ordered(min) || ordered(v) > ordered(max))
        TokenStream::FailAt(d.value.at, "default is outside minimum..maximum");
      EmitDefault(d, SizeFlagForWidth(width), width);
    }
    QuestionBody(kw, "endnumeric", SizeFlagForWidth(width), width, nullptr);
  }

  void OneOf(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid", "varstoredevice", "default",
                                        "defaultstore"});
    uint8_t qflags = 0;
    uint8_t own = FlagBits(a, kNumericFlags, &qflags);
    uint32_t width = StorageWidth(a, own);
    own = static_cast<uint8_t>((own & ~EFI_IFR_NUMERIC_SIZE) | SizeFlagForWidth(width));
    IfrOpcode op(EFI_IFR_ONE_OF_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u8(own);
    for (int i = 0; i < 3; ++i) op.bytes.put(0, width);  // minimum, maximum, step: unused by one-of
    EmitQuestion(op.Scoped(), a);
    for (const DefaultValue& d : a.defaults) EmitDefault(d, SizeFlagForWidth(width), width);
    int options = 0;
    QuestionBody(kw, "endoneof", SizeFlagForWidth(width), width, &options);
    if (options == 0) TokenStream::FailAt(kw, "oneof has no options");
  }

  void OrderedList(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid", "varstoredevice",
                                        "maxcontainers"});
    uint8_t qflags = 0;
    uint8_t own = FlagBits(a, {{"UNIQUE", EFI_IFR_UNIQUE_SET}, {"NOEMPTY", EFI_IFR_NO_EMPTY_SET}}, &qflags);
    Require(a, a.storage.has_value(), "varid = Store.Array");
    const StorageRef& s = *a.storage;
    if (!s.isArray) TokenStream::FailAt(kw, "orderedlist needs an array field, not " + s.text);
    if (s.width != 1 && s.width != 2 && s.width != 4 && s.width != 8)
      TokenStream::FailAt(kw, "orderedlist elements must be 1, 2, 4 or 8 bytes wide");
    uint64_t containers = a.maxContainers.value_or(s.count);
    if (containers == 0 || containers > s.count || containers > 0xFF)
      TokenStream::FailAt(kw, "maxcontainers " + std::to_string(containers) + " does not fit " + s.text + " (" +
                                  std::to_string(s.count) + " elements)");
    IfrOpcode op(EFI_IFR_ORDERED_LIST_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u8(containers);
    op.bytes.u8(own);
    EmitQuestion(op.Scoped(), a);
    int options = 0;
    QuestionBody(kw, "endlist", SizeFlagForWidth(s.width), s.width, &options);
    if (options == 0) TokenStream::FailAt(kw, "orderedlist has no options");
  }

  void CheckBox(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid", "varstoredevice", "default",
                                        "defaultstore"});
    uint8_t qflags = 0;
    uint8_t own = FlagBits(a, {{"CHECKBOX_DEFAULT", EFI_IFR_CHECKBOX_DEFAULT},
                            {"CHECKBOX_DEFAULT_MFG", EFI_IFR_CHECKBOX_DEFAULT_MFG}},
                        &qflags);
    Require(a, a.storage.has_value(), "varid = Store.Field");
    if (a.storage->width > 1 || a.storage->isArray)
      TokenStream::FailAt(kw, "checkbox needs a one-byte field, " + a.storage->text + " is wider");
    IfrOpcode op(EFI_IFR_CHECKBOX_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u8(own);
    EmitQuestion(op.Scoped(), a);
    for (const DefaultValue& d : a.defaults) EmitDefault(d, EFI_IFR_TYPE_BOOLEAN, 1);
    QuestionBody(kw, "endcheckbox", EFI_IFR_TYPE_BOOLEAN, 1, nullptr);
  }

  void String(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid", "varstoredevice", "minsize",
                                        "maxsize", "default", "defaultstore"});
    uint8_t qflags = 0;
    uint8_t own = FlagBits(a, {{"MULTI_LINE", EFI_IFR_STRING_MULTI_LINE}}, &qflags);
    Require(a, a.storage.has_value(), "varid = Store.Field");
    Require(a, a.maxSize.has_value(), "maxsize");
    const StorageRef& s = *a.storage;
    uint64_t room = s.store->nameValue ? 0xFF : s.width == 0 ? (s.store->size - s.offset) / 2 : (s.width * s.count) / 2;
    uint64_t minSize = a.minSize.value_or(0);
    if (*a.maxSize > 0xFF || *a.maxSize > room)
      TokenStream::FailAt(a.seen.at("maxsize"), "maxsize " + std::to_string(*a.maxSize) + " does not fit " + s.text +
                                                    " (room for " + std::to_string(room) + " characters)");
    if (minSize > *a.maxSize) TokenStream::FailAt(kw, "minsize is above maxsize");
    IfrOpcode op(EFI_IFR_STRING_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u8(minSize);
    op.bytes.u8(*a.maxSize);
    op.bytes.u8(own);
    EmitQuestion(op.Scoped(), a);
    for (const DefaultValue& d : a.defaults) EmitDefault(d, EFI_IFR_TYPE_STRING, 2);
    QuestionBody(kw, "endstring", EFI_IFR_TYPE_STRING, 2, nullptr);
  }

  // A password question; the browser of the platform may give it no behaviour, but the bytes
  // are those every browser reads.
  void Password(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid",
                                    "varstoredevice", "minsize", "maxsize"});
    uint8_t qflags = 0;
    FlagBits(a, {}, &qflags);
    Require(a, a.maxSize.has_value(), "maxsize");
    uint64_t minSize = a.minSize.value_or(0);
    if (*a.maxSize > 0xFFFF) TokenStream::FailAt(a.seen.at("maxsize"), "maxsize does not fit 16 bits");
    if (a.storage && !a.storage->store->nameValue) {
      const StorageRef& s = *a.storage;
      uint64_t room = s.width == 0 ? (s.store->size - s.offset) / 2 : (s.width * s.count) / 2;
      if (*a.maxSize > room)
        TokenStream::FailAt(a.seen.at("maxsize"), "maxsize " + std::to_string(*a.maxSize) + " does not fit " + s.text +
                                                      " (room for " + std::to_string(room) + " characters)");
    }
    if (minSize > *a.maxSize) TokenStream::FailAt(kw, "minsize is above maxsize");
    IfrOpcode op(EFI_IFR_PASSWORD_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u16(minSize);
    op.bytes.u16(*a.maxSize);
    EmitQuestion(op.Scoped(), a);
    QuestionBody(kw, "endpassword", 0, 0, nullptr);
  }

  void DateOrTime(const Token& kw, bool isDate) {
    Attributes a = attrs_.Read(kw, {"varid", "questionid", "key", "name", "prompt", "help", "flags", "refreshguid", "varstoredevice", "default",
                                        "defaultstore"});
    uint8_t qflags = 0;
    std::vector<FlagName> own = isDate ? std::vector<FlagName>{{"YEAR_SUPPRESS", EFI_QF_DATE_YEAR_SUPPRESS},
                                                               {"MONTH_SUPPRESS", EFI_QF_DATE_MONTH_SUPPRESS},
                                                               {"DAY_SUPPRESS", EFI_QF_DATE_DAY_SUPPRESS},
                                                               {"STORAGE_WAKEUP", QF_DATE_STORAGE_WAKEUP}}
                                       : std::vector<FlagName>{{"HOUR_SUPPRESS", EFI_QF_TIME_HOUR_SUPPRESS},
                                                               {"MINUTE_SUPPRESS", EFI_QF_TIME_MINUTE_SUPPRESS},
                                                               {"SECOND_SUPPRESS", EFI_QF_TIME_SECOND_SUPPRESS},
                                                               {"STORAGE_WAKEUP", QF_TIME_STORAGE_WAKEUP}};
    uint8_t flags = FlagBits(a, own, &qflags);
    uint32_t need = isDate ? sizeof(EFI_HII_DATE) : sizeof(EFI_HII_TIME);
    if (a.storage) {
      const char* type = isDate ? "EFI_HII_DATE" : "EFI_HII_TIME";
      if (a.storage->width != 0 && (a.storage->typeName != type || a.storage->isArray))
        TokenStream::FailAt(kw, kw.text + " needs a " + std::to_string(need) + "-byte " +
                                    type + " field, " + a.storage->text +
                                    " is not");
    } else if ((flags & EFI_QF_DATE_STORAGE) == 0) {
      flags |= QF_DATE_STORAGE_TIME;  // no storage: the real-time clock
    }
    IfrOpcode op(isDate ? EFI_IFR_DATE_OP : EFI_IFR_TIME_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u8(flags);
    EmitQuestion(op.Scoped(), a);
    uint8_t type = isDate ? EFI_IFR_TYPE_DATE : EFI_IFR_TYPE_TIME;
    for (const DefaultValue& d : a.defaults) EmitDefault(d, type, need);
    QuestionBody(kw, isDate ? "enddate" : "endtime", type, need, nullptr);
  }

  void Goto(const Token& kw) {
    std::optional<uint16_t> form;
    if (in_.Peek().kind == TokenKind::Number) {
      form = attrs_.Number16("form id");
      in_.Accept(",");
    }
    Attributes a = attrs_.Read(kw, {"formid", "formsetguid", "question", "questionid", "key", "name", "prompt",
                                        "help", "flags"});
    if (a.formId) form = a.formId;
    Require(a, form.has_value(), "a form id");
    if (!a.formSetGuid) gotoTargets_.push_back({*form, a.seen.count("formid") ? a.seen.at("formid") : kw});
    uint8_t qflags = 0;
    FlagBits(a, {}, &qflags);
    uint8_t opcodeLength = a.formSetGuid ? 3 : a.questionRef ? 2 : 1;
    IfrOpcode op(EFI_IFR_REF_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u16(*form);
    if (opcodeLength >= 2) {
      std::string target = a.questionRef.value_or("0");
      if (std::isdigit(static_cast<unsigned char>(target[0]))) op.bytes.u16(std::stoul(target));
      else if (a.formSetGuid) TokenStream::FailAt(kw, "a question in another form set is given by its number");
      else op.QuestionId(0, QuestionKeyForName(target), a.seen.at("question"));
    }
    if (a.formSetGuid) op.bytes.guid(*a.formSetGuid);
    EmitQuestion(op);
    in_.Expect(";");
  }

  void Action(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"questionid", "key", "name", "prompt", "help", "flags", "config", "refreshguid"});
    uint8_t qflags = 0;
    FlagBits(a, {}, &qflags);
    IfrOpcode op(EFI_IFR_ACTION_OP);
    QuestionHeader(op, a, qflags);
    op.bytes.u16(a.config.value_or(0));
    EmitQuestion(op.Scoped(), a);
    QuestionBody(kw, "endaction", 0, 0, nullptr);
  }

  // Items inside a question's scope: options, defaults, refresh, validation (inconsistentif,
  // nosubmitif, warningif) and conditions around any of them.
  void QuestionBody(const Token& open, const std::string& endWord, uint8_t valueType, uint32_t width, int* options) {
    for (;;) {
      FailIfEnclosingCloser(open, endWord);
      if (in_.Accept(endWord)) {
        in_.Expect(";");
        EmitEnd();
        return;
      }
      if (!QuestionItem(open, valueType, width, options))
        in_.Fail("unexpected '" + in_.Peek().text + "' in " + open.text + " (missing " + endWord + "?)");
    }
  }

  bool QuestionItem(const Token& open, uint8_t valueType, uint32_t width, int* options) {
    Token t = in_.Peek();
    if (in_.Is("option")) {
      if (!options) TokenStream::FailAt(t, open.text + " has no options");
      Option(in_.Next(), valueType, width);
      ++*options;
    } else if (in_.Is("default") && in_.Is("=", 1)) {
      in_.Next();
      in_.Next();
      DefaultValue d{attrs_.ReadValue(), EFI_HII_DEFAULT_CLASS_STANDARD};
      if (in_.Accept(",") && in_.Is("defaultstore")) {
        in_.Next();
        in_.Expect("=");
        d.store = attrs_.DefaultStoreNamed(in_.ExpectIdentifier("a defaultstore name"));
      }
      in_.Accept(",");
      in_.Accept(";");
      if (width == 0) TokenStream::FailAt(t, open.text + " takes no default value here");
      EmitDefault(d, valueType, width);
    } else if (in_.Is("refresh")) {
      Refresh(in_.Next());
    } else if (in_.Is("refreshguid") && in_.Is("=", 1)) {
      in_.Next();
      in_.Next();
      Emit(RefreshId(attrs_.Guid()));
      in_.Accept(",");
      in_.Accept(";");
    } else if (in_.Is("inconsistentif") || in_.Is("nosubmitif") || in_.Is("warningif")) {
      Validation(in_.Next());
    } else if (in_.Is("suppressif") || in_.Is("grayoutif") || in_.Is("disableif")) {
      Condition(in_.Next(), [&] { return QuestionItem(open, valueType, width, options); });
    } else {
      return false;
    }
    return true;
  }

  // inconsistentif / nosubmitif prompt = STRING, EXPR endif;  warningif prompt = STRING,
  // [timeout = N,] EXPR endif;  The message opcode opens a scope holding the expression.
  void Validation(const Token& kw) {
    const bool warning = kw.text == "warningif";
    in_.Expect("prompt");
    in_.Expect("=");
    uint16_t message = strings_.Parse(in_);
    in_.Accept(",");
    uint64_t timeout = 0;
    if (warning && in_.Is("timeout")) {
      in_.Next();
      in_.Expect("=");
      Token at = in_.Peek();
      timeout = in_.ExpectNumber("a timeout in seconds");
      if (timeout > 0xFF) TokenStream::FailAt(at, "warningif timeout is at most 255 seconds");
      in_.Accept(",");
    }
    if (in_.Is("flags")) {  // only flags = 0 has a meaning
      in_.Next();
      in_.Expect("=");
      Token at = in_.Peek();
      if (in_.ExpectNumber("flags") != 0) TokenStream::FailAt(at, kw.text + " takes no flags");
      in_.Accept(",");
    }
    std::vector<IfrOpcode> expression = WrapExpression(ExpressionParser(in_, layout_, strings_).Parse());
    in_.Accept(";");
    if (!in_.Accept("endif")) TokenStream::FailAt(kw, "unterminated " + kw.text + ": missing endif");
    in_.Accept(";");
    IfrOpcode op(warning ? EFI_IFR_WARNING_IF_OP : kw.text == "nosubmitif" ? EFI_IFR_NO_SUBMIT_IF_OP
                                                                           : EFI_IFR_INCONSISTENT_IF_OP);
    op.bytes.u16(message);
    if (warning) op.bytes.u8(static_cast<uint8_t>(timeout));
    Emit(op.Scoped());
    for (const IfrOpcode& e : expression) Emit(e);
    EmitEnd();
  }

  void Option(const Token& kw, uint8_t valueType, uint32_t width) {
    Attributes a = attrs_.Read(kw, {"text", "value", "flags"});
    in_.Expect(";");
    uint8_t flags = FlagBits(a, {{"DEFAULT", EFI_IFR_OPTION_DEFAULT}, {"MANUFACTURING", EFI_IFR_OPTION_DEFAULT_MFG}},
                          nullptr);
    Require(a, a.text.has_value(), "text");
    Require(a, a.value.has_value(), "a value");
    IfrOpcode op(EFI_IFR_ONE_OF_OPTION_OP);
    op.bytes.u16(*a.text);
    op.bytes.u8(flags);
    op.bytes.u8(valueType);
    op.bytes.put(NumberFor(*a.value, width, "option value"), static_cast<int>(width));
    Emit(op);
  }

  void Refresh(const Token& kw) {
    in_.Expect("interval");
    in_.Expect("=");
    Token at = in_.Peek();
    uint64_t interval = in_.ExpectNumber("a refresh interval");
    if (interval > 0xFF) TokenStream::FailAt(at, "refresh interval is at most 255 seconds");
    in_.Accept(",");
    in_.Accept(";");
    IfrOpcode op(EFI_IFR_REFRESH_OP);
    op.bytes.u8(interval);
    (void)kw;
    Emit(op);
  }

  // ---- statements -------------------------------------------------------------
  // suppressif/grayoutif/disableif EXPR; ... endif;  `item` parses one body item or returns false.
  template <typename Item>
  void Condition(const Token& kw, Item item) {
    uint8_t opcode = kw.text == "suppressif" ? EFI_IFR_SUPPRESS_IF_OP
                     : kw.text == "grayoutif" ? EFI_IFR_GRAY_OUT_IF_OP
                                              : EFI_IFR_DISABLE_IF_OP;
    // Conditions nest by recursion: a source nested beyond reason is an error, not a crash.
    if (conditionDepth_ == kMaxConditionDepth)
      TokenStream::FailAt(kw, "conditions nested deeper than " + std::to_string(kMaxConditionDepth) + " levels");
    ++conditionDepth_;
    std::vector<IfrOpcode> expression = WrapExpression(ExpressionParser(in_, layout_, strings_).Parse());
    in_.Expect(";");
    Emit(IfrOpcode(opcode).Scoped());
    for (const IfrOpcode& op : expression) Emit(op);
    for (;;) {
      FailIfEnclosingCloser(kw, "endif");
      if (in_.Accept("endif")) {
        in_.Expect(";");
        break;
      }
      if (!item()) in_.Fail("unexpected '" + in_.Peek().text + "' in " + kw.text);
    }
    EmitEnd();
    --conditionDepth_;
  }

  bool Statement() {
    Token kw = in_.Peek();
    if (kw.kind != TokenKind::Identifier) return false;
    const std::string& k = kw.text;
    if (k == "subtitle") {
      in_.Next();
      Attributes a = attrs_.Read(kw, {"text", "flags"});
      in_.Expect(";");
      Require(a, a.text.has_value(), "text");
      IfrOpcode op(EFI_IFR_SUBTITLE_OP);
      op.bytes.u16(*a.text);
      op.bytes.u16(0);
      op.bytes.u8(FlagBits(a, {{"HORIZONTAL", EFI_IFR_FLAGS_HORIZONTAL}}, nullptr));
      Emit(op.Scoped());
      EmitEnd();
    } else if (k == "text") {
      in_.Next();
      Attributes a = attrs_.Read(kw, {"help", "text"});
      in_.Expect(";");
      Require(a, a.text.has_value(), "text");
      IfrOpcode op(EFI_IFR_TEXT_OP);
      op.bytes.u16(*a.text);
      op.bytes.u16(a.help.value_or(0));
      op.bytes.u16(a.textTwo.value_or(0));
      Emit(op);
    } else if (k == "oneof") {
      OneOf(in_.Next());
    } else if (k == "checkbox") {
      CheckBox(in_.Next());
    } else if (k == "numeric") {
      Numeric(in_.Next());
    } else if (k == "string") {
      String(in_.Next());
    } else if (k == "orderedlist") {
      OrderedList(in_.Next());
    } else if (k == "date" || k == "time") {
      DateOrTime(in_.Next(), k == "date");
    } else if (k == "password") {
      Password(in_.Next());
    } else if (k == "goto") {
      Goto(in_.Next());
    } else if (k == "action") {
      Action(in_.Next());
    } else if (k == "resetbutton") {
      in_.Next();
      Attributes a = attrs_.Read(kw, {"defaultstore", "prompt", "help"});
      Require(a, a.prompt.has_value(), "a prompt");
      Require(a, a.help.has_value(), "a help text");
      IfrOpcode op(EFI_IFR_RESET_BUTTON_OP);
      op.bytes.u16(*a.prompt);
      op.bytes.u16(*a.help);
      op.bytes.u16(a.defaultStore.value_or(EFI_HII_DEFAULT_CLASS_STANDARD));
      Emit(op.Scoped());
      if (!in_.Accept("endresetbutton")) TokenStream::FailAt(kw, "unterminated resetbutton: missing endresetbutton");
      in_.Expect(";");
      EmitEnd();
    } else if (k == "label") {
      in_.Next();
      uint16_t number = attrs_.Number16("a label number");
      in_.Expect(";");
      Emit(GuidExtension(EFI_IFR_EXTEND_OP_LABEL, number));
    } else if (k == "suppressif" || k == "grayoutif" || k == "disableif") {
      Condition(in_.Next(), [&] { return Statement(); });
    } else {
      return false;
    }
    return true;
  }

  static IfrOpcode GuidExtension(uint8_t extendedOpcode, uint16_t value) {
    IfrOpcode op(EFI_IFR_GUID_OP);
    op.bytes.guid(EFI_IFR_TIANO_GUID);
    op.bytes.u8(extendedOpcode);
    op.bytes.u16(value);
    return op;
  }

  // ---- form set ----------------------------------------------------------------
  void TopLevel() {
    std::vector<bool> packStack;
    bool sawFormSet = false;
    for (;;) {
      const Token& t = in_.Peek();
      if (t.kind == TokenKind::End) break;
      if (t.kind == TokenKind::PackPush) {
        packStack.push_back(packed_);
        if (t.value != 2) packed_ = t.value == 1;  // 2: push without a new packing
        in_.Next();
      } else if (t.kind == TokenKind::PackPop) {
        packed_ = packStack.empty() ? false : packStack.back();
        if (!packStack.empty()) packStack.pop_back();
        in_.Next();
      } else if (in_.Is("typedef") || in_.Is("struct")) {
        layout_.ParseStructure(in_, packed_);
      } else if (in_.Is("formset")) {
        if (sawFormSet) in_.Fail("only one formset per source");
        sawFormSet = true;
        FormSet(in_.Next());
      } else {
        in_.Fail("unexpected '" + t.text + "' (expected a structure or formset)");
      }
    }
    if (!sawFormSet) in_.Fail("no formset in the source");
  }

  void FormSet(const Token& kw) {
    std::optional<EFI_GUID> guid;
    std::optional<uint16_t> title, help;
    std::vector<EFI_GUID> classGuids;
    std::optional<uint16_t> classValue, subclassValue;
    while (in_.Peek().kind == TokenKind::Identifier && in_.Is("=", 1)) {
      Token key = in_.Next();
      in_.Next();
      if (key.text == "guid") guid = attrs_.Guid();
      else if (key.text == "title") title = strings_.Parse(in_);
      else if (key.text == "help") help = strings_.Parse(in_);
      else if (key.text == "classguid") {
        do classGuids.push_back(attrs_.Guid());
        while (in_.Accept("|"));
      } else if (key.text == "class") classValue = attrs_.Number16("class");
      else if (key.text == "subclass") subclassValue = attrs_.Number16("subclass");
      else TokenStream::FailAt(key, "'" + key.text + "' is not an attribute of formset");
      in_.Accept(",");
    }
    if (!guid) TokenStream::FailAt(kw, "formset needs a guid");
    if (!title) TokenStream::FailAt(kw, "formset needs a title");
    if (classGuids.empty()) classGuids.push_back(kPlatformSetupClassGuid);
    if (classGuids.size() > 3) TokenStream::FailAt(kw, "at most three class GUIDs");
    formSetGuid_ = *guid;
    IfrOpcode op(EFI_IFR_FORM_SET_OP);
    op.bytes.guid(*guid);
    op.bytes.u16(*title);
    op.bytes.u16(help.value_or(0));
    op.bytes.u8(classGuids.size());
    for (const EFI_GUID& g : classGuids) op.bytes.guid(g);
    Emit(op.Scoped());
    if (classValue) Emit(GuidExtension(EFI_IFR_EXTEND_OP_CLASS, *classValue));
    if (subclassValue) Emit(GuidExtension(EFI_IFR_EXTEND_OP_SUBCLASS, *subclassValue));

    for (;;) {
      const Token& t = in_.Peek();
      FailIfEnclosingCloser(kw, "endformset");
      if (in_.Accept("endformset")) {
        in_.Expect(";");
        EmitEnd();
        if (in_.Peek().kind != TokenKind::End) in_.Fail("text after endformset");
        return;
      }
      if (in_.Is("typedef") || in_.Is("struct")) layout_.ParseStructure(in_, packed_);
      else if (in_.Is("defaultstore")) DefaultStore(in_.Next());
      else if (in_.Is("varstore")) VarStoreDecl(in_.Next());
      else if (in_.Is("efivarstore")) EfiVarStoreDecl(in_.Next());
      else if (in_.Is("namevaluevarstore")) NameValueVarStoreDecl(in_.Next());
      else if (in_.Is("form")) Form(in_.Next());
      else in_.Fail("unexpected '" + t.text + "' in formset");
    }
  }

  void DefaultStore(const Token& kw) {
    Token name = in_.ExpectIdentifier("a defaultstore name");
    in_.Accept(",");
    Attributes a = attrs_.Read(kw, {"prompt", "attribute"});
    in_.Expect(";");
    uint64_t id = a.attribute.value_or(defaultStores_.size());
    if (id > 0xFFFF) TokenStream::FailAt(kw, "defaultstore attribute does not fit 16 bits");
    if (defaultStores_.count(name.text)) TokenStream::FailAt(name, "defaultstore " + name.text + " declared twice");
    defaultStores_[name.text] = static_cast<uint16_t>(id);
    IfrOpcode op(EFI_IFR_DEFAULTSTORE_OP);
    op.bytes.u16(a.prompt.value_or(0));  // a default store may have no name string
    op.bytes.u16(id);
    Emit(op);
  }

  void VarStoreDecl(const Token& kw) {
    std::optional<Token> typeName;
    if (!in_.Is("=", 1)) {
      typeName = in_.ExpectIdentifier("a structure type");
      in_.Accept(",");
    }
    Attributes a = attrs_.Read(kw, {"varid", "name", "guid", "size"});
    in_.Expect(";");
    Require(a, a.name.has_value(), "a name");
    Require(a, a.varStoreId.has_value(), "a varid");
    Require(a, a.guid.has_value(), "a guid");
    VarStore store;
    store.name = *a.name;
    store.id = *a.varStoreId;
    store.guid = *a.guid;
    if (store.id == 0) TokenStream::FailAt(kw, "varid 0 is not allowed");
    if (typeName) {
      FieldType type = layout_.TypeNamed(*typeName);
      store.type = type.structure;
      store.size = type.size;
      if (a.size && *a.size != type.size)
        TokenStream::FailAt(kw, "size " + std::to_string(*a.size) + " differs from sizeof(" + typeName->text +
                                    ") = " + std::to_string(type.size));
    } else {
      Require(a, a.size.has_value(), "a structure type or a size");
      store.size = static_cast<uint32_t>(*a.size);
    }
    if (store.size == 0 || store.size > 0xFFFF) TokenStream::FailAt(kw, "variable store size must be 1..65535");
    layout_.AddVarStore(kw, store);
    IfrOpcode op(EFI_IFR_VARSTORE_OP);
    op.bytes.guid(store.guid);
    op.bytes.u16(store.id);
    op.bytes.u16(store.size);
    op.bytes.ascii(store.name);
    Emit(op);
  }

  // efivarstore TYPE, [varid = N,] attribute = A, name = NAME, guid = G;  a store that is a
  // UEFI variable with the given attributes.
  void EfiVarStoreDecl(const Token& kw) {
    Token typeName = in_.ExpectIdentifier("a structure or value type");
    in_.Accept(",");
    Attributes a = attrs_.Read(kw, {"varid", "attribute", "name", "guid"});
    in_.Expect(";");
    Require(a, a.name.has_value(), "a name");
    Require(a, a.guid.has_value(), "a guid");
    Require(a, a.attribute.has_value(), "an attribute (the variable's attributes)");
    if (*a.attribute > 0xFFFFFFFF) TokenStream::FailAt(a.seen.at("attribute"), "attribute does not fit 32 bits");
    VarStore store;
    store.name = *a.name;
    store.id = a.varStoreId.value_or(NextVarStoreId());
    store.guid = *a.guid;
    if (store.id == 0) TokenStream::FailAt(kw, "varid 0 is not allowed");
    FieldType type = layout_.TypeNamed(typeName);
    store.type = type.structure;
    store.size = type.size;
    if (store.size == 0 || store.size > 0xFFFF) TokenStream::FailAt(kw, "variable store size must be 1..65535");
    layout_.AddVarStore(kw, store);
    IfrOpcode op(EFI_IFR_VARSTORE_EFI_OP);
    op.bytes.u16(store.id);
    op.bytes.guid(store.guid);
    op.bytes.u32(static_cast<uint32_t>(*a.attribute));
    op.bytes.u16(store.size);
    op.bytes.ascii(store.name);
    Emit(op);
  }

  // namevaluevarstore NAME, [varid = N,] name = STRING, name = STRING, ..., guid = G;
  void NameValueVarStoreDecl(const Token& kw) {
    Token storeName = in_.ExpectIdentifier("a store name");
    in_.Accept(",");
    Attributes a = attrs_.Read(kw, {"varid", "name", "guid"});
    in_.Expect(";");
    Require(a, a.guid.has_value(), "a guid");
    Require(a, !a.names.empty(), "name = STRING_TOKEN(...) for each of its values");
    VarStore store;
    store.name = storeName.text;
    store.id = a.varStoreId.value_or(NextVarStoreId());
    store.guid = *a.guid;
    store.nameValue = true;
    store.nameIds = a.names;
    if (store.id == 0) TokenStream::FailAt(kw, "varid 0 is not allowed");
    layout_.AddVarStore(kw, store);
    IfrOpcode op(EFI_IFR_VARSTORE_NAME_VALUE_OP);
    op.bytes.u16(store.id);
    op.bytes.guid(store.guid);
    Emit(op);
  }

  uint16_t NextVarStoreId() const {
    uint16_t id = 1;
    for (bool taken = true; taken;) {
      taken = false;
      for (const VarStore& s : layout_.stores())
        if (s.id == id) taken = true;
      if (taken) ++id;
    }
    return id;
  }

  void Form(const Token& kw) {
    Attributes a = attrs_.Read(kw, {"formid", "title"});
    in_.Expect(";");
    Require(a, a.formId.has_value(), "a formid");
    Require(a, a.title.has_value(), "a title");
    if (*a.formId == 0) TokenStream::FailAt(kw, "form id 0 is not allowed");
    if (!formIds_.insert(*a.formId).second) TokenStream::FailAt(kw, "form id " + std::to_string(*a.formId) + " used twice");
    IfrOpcode op(EFI_IFR_FORM_OP);
    op.bytes.u16(*a.formId);
    op.bytes.u16(*a.title);
    Emit(op.Scoped());
    for (;;) {
      FailIfEnclosingCloser(kw, "endform");
      if (in_.Accept("endform")) {
        in_.Expect(";");
        EmitEnd();
        return;
      }
      if (!Statement()) in_.Fail("unexpected '" + in_.Peek().text + "' in form");
    }
  }

  // C++ structures, or C typedefs, each with checks of its layout.
  std::string StructureDeclarations(bool c) const {
    const std::string check = c ? "_Static_assert(" : "static_assert(";
    const std::string reason = c ? ", \"layout as the form compiler placed it\");\n" : ");\n";
    std::string s;
    for (const StructType* t : layout_.structures()) {
      // Guarded: form sets sharing an include file declare the same structures.
      s += "#ifndef VELK_FORM_STRUCT_" + t->name + "\n#define VELK_FORM_STRUCT_" + t->name + "\n";
      if (t->packed) s += "#pragma pack(push, 1)\n";
      s += c ? "typedef struct {\n" : "struct " + t->name + " {\n";
      for (const Field& f : t->fields)
        s += "  " + f.type.name + " " + f.name + (f.isArray ? "[" + std::to_string(f.count) + "]" : "") + ";\n";
      s += c ? "} " + t->name + ";\n" : "};\n";
      if (t->packed) s += "#pragma pack(pop)\n";
      s += check + "sizeof(" + t->name + ") == " + std::to_string(t->size) + reason;
      for (const Field& f : t->fields)
        s += check + "__builtin_offsetof(" + t->name + ", " + f.name + ") == " + std::to_string(f.offset) + reason;
      s += "#endif\n\n";
    }
    return s;
  }

  // ---- question ids -------------------------------------------------------------
  void ResolveQuestions() {
    uint16_t next = 1;
    for (Question& q : questions_) {
      if (q.id) continue;
      while (explicitIds_.count(next)) ++next;
      if (next == 0) TokenStream::FailAt(q.at, "too many questions");
      q.id = next++;
    }
    for (const Question& q : questions_)
      for (size_t offset : q.idOffsets) out_.patch(offset, q.id, 2);
    for (const QuestionFixup& f : fixups_) {
      const std::map<std::string, size_t>& table = f.key.rfind("name:", 0) == 0 ? byName_ : byStorage_;
      auto it = table.find(f.key);
      if (it == table.end()) {
        std::string what = f.key.rfind("name:", 0) == 0 ? "unknown question '" + f.key.substr(5) + "'"
                                                         : "no question stores its value in this field (get() reads it from the store)";
        TokenStream::FailAt(f.at, what);
      }
      out_.patch(f.offset, questions_[it->second].id, 2);
    }
  }

  TokenStream in_;
  const StringIds& strings_;
  StorageLayout layout_;
  bool packed_ = false;
  static constexpr int kMaxConditionDepth = 64;
  int conditionDepth_ = 0;  // suppressif/grayoutif/disableif open around the current item
  ByteBuffer out_;
  std::vector<QuestionFixup> fixups_;
  std::vector<Question> questions_;
  std::map<std::string, size_t> byName_, byStorage_;
  std::map<uint16_t, int> explicitIds_;  // id -> line
  std::map<std::string, uint16_t> defaultStores_;
  std::set<uint16_t> formIds_;
  std::vector<std::pair<uint16_t, Token>> gotoTargets_;  // forms of this form set that gotos name
  AttributeReader attrs_{in_, layout_, strings_, defaultStores_};
  EFI_GUID formSetGuid_{};
};

}  // namespace

CompiledFormSet CompileFormSet(const std::string& file, const std::string& text, const StringIds& strings,
                               const std::vector<std::string>& includeDirs) {
  return Compiler(file, text, strings, includeDirs).Run();
}

std::string FormSetHeader(const CompiledFormSet& formSet, const std::string& prefix, const std::string& origin) {
  char guid[128];
  const EFI_GUID& g = formSet.guid;
  std::snprintf(guid, sizeof guid, "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  std::string s = "// Generated from " + origin + "; do not edit.\n#pragma once\n#include \"uefi/hii_package.h\"\n";
  s += "#include \"uefi/ifr.h\"\n\n";
  s += formSet.structures;
  s += "constexpr EFI_GUID " + prefix + "_FORMSET_GUID = " + guid + ";\n";
  for (const auto& v : formSet.varStores)
    s += "constexpr EFI_VARSTORE_ID " + prefix + "_VARSTORE_" + v.name + " = " + std::to_string(v.value) + ";\n";
  for (const auto& q : formSet.questions)
    s += "constexpr EFI_QUESTION_ID " + prefix + "_QID_" + q.name + " = " + std::to_string(q.value) + ";\n";
  return s;
}

std::string FormSetCHeader(const CompiledFormSet& formSet, const std::string& prefix, const std::string& origin) {
  char guid[128];
  const EFI_GUID& g = formSet.guid;
  std::snprintf(guid, sizeof guid, "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  const std::string guard = prefix + "_FORMS_C_H_";
  std::string s = "/* Generated from " + origin + "; do not edit. Include it after the UEFI types. */\n";
  s += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  s += formSet.cStructures;
  s += "#define " + prefix + "_FORMSET_GUID " + guid + "\n";
  for (const auto& v : formSet.varStores)
    s += "#define " + prefix + "_VARSTORE_" + v.name + " " + std::to_string(v.value) + "\n";
  for (const auto& q : formSet.questions)
    s += "#define " + prefix + "_QID_" + q.name + " " + std::to_string(q.value) + "\n";
  s += "\n#endif\n";
  return s;
}

}  // namespace velk::tools
