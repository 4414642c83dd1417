#include "tools/vfrc/expression.h"

#include <cctype>

namespace velk::tools {

namespace {

// Matches without regard to the token's case, but word itself must be given in lower case. The
// length test comes first and keeps word[i] within bounds.
bool IsWord(const TokenStream& in, const char* word) {
  const Token& t = in.Peek();
  if (t.kind != TokenKind::Identifier || t.text.size() != std::char_traits<char>::length(word)) return false;
  for (size_t i = 0; i < t.text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(t.text[i])) != word[i]) return false;
  return true;
}

bool AcceptWord(TokenStream& in, const char* word) {
  if (!IsWord(in, word)) return false;
  in.Next();
  return true;
}

struct BinaryOperator {
  const char* text;
  uint8_t opcode;
};
// Binary levels from loosest to tightest binding, below AND.
const std::vector<std::vector<BinaryOperator>> kLevels = {
    {{"|", EFI_IFR_BITWISE_OR_OP}},
    {{"&", EFI_IFR_BITWISE_AND_OP}},
    {{"==", EFI_IFR_EQUAL_OP}, {"!=", EFI_IFR_NOT_EQUAL_OP}},
    {{"<=", EFI_IFR_LESS_EQUAL_OP}, {">=", EFI_IFR_GREATER_EQUAL_OP}, {"<", EFI_IFR_LESS_THAN_OP},
     {">", EFI_IFR_GREATER_THAN_OP}},
    {{"<<", EFI_IFR_SHIFT_LEFT_OP}, {">>", EFI_IFR_SHIFT_RIGHT_OP}},
    {{"+", EFI_IFR_ADD_OP}, {"-", EFI_IFR_SUBTRACT_OP}},
    {{"*", EFI_IFR_MULTIPLY_OP}, {"/", EFI_IFR_DIVIDE_OP}, {"%", EFI_IFR_MODULO_OP}},
};

// Picks the narrowest opcode that holds the value: 255 takes UINT8, 256 takes UINT16 and 65536
// takes UINT32.
IfrOpcode Constant(uint64_t v) {
  if (v <= 0xFF) {
    IfrOpcode op(EFI_IFR_UINT8_OP);
    op.bytes.u8(v);
    return op;
  }
  if (v <= 0xFFFF) {
    IfrOpcode op(EFI_IFR_UINT16_OP);
    op.bytes.u16(v);
    return op;
  }
  if (v <= 0xFFFFFFFF) {
    IfrOpcode op(EFI_IFR_UINT32_OP);
    op.bytes.u32(v);
    return op;
  }
  IfrOpcode op(EFI_IFR_UINT64_OP);
  op.bytes.u64(v);
  return op;
}

}  // namespace

// Built from the resolved store id and offset, not the spelling, so references to the same place
// get the same key; store 3 at offset 16 gives storage:3:16. The prefix keeps these apart from
// name keys.
std::string QuestionKeyForStorage(const StorageRef& ref) {
  return "storage:" + std::to_string(ref.store->id) + ":" + std::to_string(ref.offset);
}
std::string QuestionKeyForName(const std::string& name) { return "name:" + name; }

ExpressionParser::Nesting::Nesting(ExpressionParser& parser) : parser_(parser) {
  if (++parser_.depth_ <= kMaxExpressionDepth) return;
  --parser_.depth_;
  parser_.in_.Fail("expression nested deeper than " + std::to_string(kMaxExpressionDepth) + " levels");
}

// Stops at the first token that cannot continue the expression and leaves it unread; the caller
// has to check what follows.
std::vector<IfrOpcode> ExpressionParser::Parse() {
  std::vector<IfrOpcode> out;
  Or(out);
  return out;
}

void ExpressionParser::Or(std::vector<IfrOpcode>& out) {
  And(out);
  // The loop makes the operator left-associative: "a or b or c" comes out as a, b, OR, c, OR.
  while (AcceptWord(in_, "or") || in_.Accept("||")) {
    And(out);
    out.emplace_back(EFI_IFR_OR_OP);
  }
}

void ExpressionParser::And(std::vector<IfrOpcode>& out) {
  BinaryLevel(out, 0);
  while (AcceptWord(in_, "and") || in_.Accept("&&")) {
    BinaryLevel(out, 0);
    out.emplace_back(EFI_IFR_AND_OP);
  }
}

// Parses operands one level tighter, then loops over this level's operators. "1 + 2 * 3" gives 1,
// 2, 3, MULTIPLY, ADD because the product is finished inside the right operand, and "8 - 3 - 2"
// gives 8, 3, SUBTRACT, 2, SUBTRACT.
void ExpressionParser::BinaryLevel(std::vector<IfrOpcode>& out, int level) {
  // Past the last table row there are no binary operators left; this ends the recursion.
  if (level == static_cast<int>(kLevels.size())) {
    Unary(out);
    return;
  }
  BinaryLevel(out, level + 1);
  for (;;) {
    const BinaryOperator* found = nullptr;
    for (const BinaryOperator& op : kLevels[level])
      if (in_.Is(op.text)) found = &op;
    if (!found) return;
    in_.Next();
    BinaryLevel(out, level + 1);
    out.emplace_back(found->opcode);
  }
}

void ExpressionParser::Unary(std::vector<IfrOpcode>& out) {
  const Nesting level(*this);
  if (AcceptWord(in_, "not") || in_.Accept("!")) {
    Unary(out);
    out.emplace_back(EFI_IFR_NOT_OP);
  } else if (in_.Accept("~")) {
    Unary(out);
    out.emplace_back(EFI_IFR_BITWISE_NOT_OP);
  } else {
    Atom(out);
  }
}

// Appends the operand to an opcode already begun, so calls must follow the order of the opcode's
// fields.
void ExpressionParser::QuestionOperand(IfrOpcode& op) {
  if (in_.Peek().kind == TokenKind::Number) {
    uint64_t id = in_.Next().value;
    // Zero is refused as a written id; below it is the placeholder for questions given by name.
    if (id == 0 || id > 0xFFFF) in_.Fail("question id out of range");
    op.bytes.u16(id);
    return;
  }
  Token name = in_.ExpectIdentifier("a question (Store.Field or a question name)");
  // A store name counts as storage only when "." or "[" follows, so a question may share its name
  // with a store.
  if (layout_.FindStore(name.text) && (in_.Is(".") || in_.Is("["))) {
    StorageRef ref = layout_.ParseReferenceAfter(in_, name);
    op.QuestionId(0, QuestionKeyForStorage(ref), name);
    return;
  }
  op.QuestionId(0, QuestionKeyForName(name.text), name);
}

void ExpressionParser::Atom(std::vector<IfrOpcode>& out) {
  const Token at = in_.Peek();
  if (in_.Accept("(")) {
    Or(out);
    in_.Expect(")");
  } else if (at.kind == TokenKind::Number) {
    out.push_back(Constant(in_.Next().value));
  } else if (AcceptWord(in_, "true")) {
    out.emplace_back(EFI_IFR_TRUE_OP);
  } else if (AcceptWord(in_, "false")) {
    out.emplace_back(EFI_IFR_FALSE_OP);
  } else if (AcceptWord(in_, "one")) {
    out.emplace_back(EFI_IFR_ONE_OP);
  } else if (AcceptWord(in_, "zero")) {
    out.emplace_back(EFI_IFR_ZERO_OP);
  } else if (AcceptWord(in_, "ones")) {
    out.emplace_back(EFI_IFR_ONES_OP);
  } else if (AcceptWord(in_, "undefined")) {
    out.emplace_back(EFI_IFR_UNDEFINED_OP);
  } else if (AcceptWord(in_, "ideqval")) {
    IfrOpcode op(EFI_IFR_EQ_ID_VAL_OP);
    QuestionOperand(op);
    in_.Expect("==");
    uint64_t v = in_.ExpectNumber("a value");
    if (v > 0xFFFF) TokenStream::FailAt(at, "ideqval value " + std::to_string(v) + " does not fit 16 bits");
    op.bytes.u16(v);
    out.push_back(op);
  } else if (AcceptWord(in_, "ideqvallist")) {
    IfrOpcode op(EFI_IFR_EQ_ID_VAL_LIST_OP);
    QuestionOperand(op);
    in_.Expect("==");
    std::vector<uint64_t> values;
    while (in_.Peek().kind == TokenKind::Number) values.push_back(in_.Next().value);
    if (values.empty()) in_.Fail("ideqvallist needs at least one value");
    op.bytes.u16(values.size());
    for (uint64_t v : values) {
      if (v > 0xFFFF) TokenStream::FailAt(at, "ideqvallist value " + std::to_string(v) + " does not fit 16 bits");
      op.bytes.u16(v);
    }
    out.push_back(op);
  } else if (AcceptWord(in_, "ideqid")) {
    IfrOpcode op(EFI_IFR_EQ_ID_ID_OP);
    QuestionOperand(op);
    in_.Expect("==");
    QuestionOperand(op);
    out.push_back(op);
  } else if (AcceptWord(in_, "questionref")) {
    IfrOpcode op(EFI_IFR_QUESTION_REF1_OP);
    in_.Expect("(");
    QuestionOperand(op);
    in_.Expect(")");
    out.push_back(op);
  } else if (AcceptWord(in_, "get")) {
    // A stored value read straight from its variable store, for flags no question holds.
    in_.Expect("(");
    const StorageRef ref = layout_.ParseReference(in_);
    in_.Expect(")");
    uint8_t type = 0;
    switch (ref.isArray ? 3u : ref.width) {
      case 0:  // a raw offset: one byte
      case 1: type = EFI_IFR_TYPE_NUM_SIZE_8; break;
      case 2: type = EFI_IFR_TYPE_NUM_SIZE_16; break;
      case 4: type = EFI_IFR_TYPE_NUM_SIZE_32; break;
      case 8: type = EFI_IFR_TYPE_NUM_SIZE_64; break;
      default: TokenStream::FailAt(at, "get() reads a number of 1, 2, 4 or 8 bytes, not '" + ref.text + "'");
    }
    IfrOpcode op(EFI_IFR_GET_OP);
    op.bytes.u16(ref.store->id);
    op.bytes.u16(ref.offset);
    op.bytes.u8(type);
    out.push_back(op);
  } else if (AcceptWord(in_, "stringref")) {
    IfrOpcode op(EFI_IFR_STRING_REF1_OP);
    in_.Expect("(");
    op.bytes.u16(strings_.Parse(in_));
    in_.Expect(")");
    out.push_back(op);
  } else if (AcceptWord(in_, "match")) {
    in_.Expect("(");
    Or(out);
    in_.Expect(",");
    Or(out);
    in_.Expect(")");
    out.emplace_back(EFI_IFR_MATCH_OP);
  } else {
    in_.Fail("expected an expression but found '" + at.text + "'");
  }
}

std::vector<IfrOpcode> WrapExpression(std::vector<IfrOpcode> ops) {
  // "1 == 2" has three opcodes and becomes four with the END, while a lone TRUE needs no scope. An
  // empty list also skips this branch, so front() always has an element.
  if (ops.size() > 1) {
    ops.front().Scoped();
    ops.push_back(EndOpcode());
  }
  return ops;
}

}  // namespace velk::tools
