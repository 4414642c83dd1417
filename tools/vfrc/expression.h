// Condition expressions: parsed with the usual precedence and emitted in postfix order as IFR
// opcodes (operands first, then the operator).
#pragma once
#include <vector>

#include "tools/vfrc/ifr_opcode.h"
#include "tools/vfrc/storage_layout.h"
#include "tools/vfrc/string_ids.h"

namespace velk::tools {

// Keys by which an opcode names a question whose id may not be known yet.
std::string QuestionKeyForStorage(const StorageRef& ref);
std::string QuestionKeyForName(const std::string& name);

class ExpressionParser {
 public:
  ExpressionParser(TokenStream& in, const StorageLayout& layout, const StringIds& strings)
      : in_(in), layout_(layout), strings_(strings) {}
  std::vector<IfrOpcode> Parse();

 private:
  void Or(std::vector<IfrOpcode>& out);
  void And(std::vector<IfrOpcode>& out);
  void BinaryLevel(std::vector<IfrOpcode>& out, int level);
  void Unary(std::vector<IfrOpcode>& out);
  void Atom(std::vector<IfrOpcode>& out);
  // A question operand: Store.Field or a question name; fills the id or a fixup.
  void QuestionOperand(IfrOpcode& op);

  // Counts one level of nesting while alive; a source nested deeper than
  // kMaxExpressionDepth is an error at its line instead of exhausting the stack.
  class Nesting {
   public:
    explicit Nesting(ExpressionParser& parser);
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    ExpressionParser& parser_;
  };

  TokenStream& in_;
  const StorageLayout& layout_;
  const StringIds& strings_;
  int depth_ = 0;
};

// Parentheses, match(...) and unary operators nest at most this deep in one expression.
constexpr int kMaxExpressionDepth = 256;

// Puts a multi-opcode expression in a scope opened by its first opcode and closed by an END
// right after its last one; a single opcode stays as it is.
std::vector<IfrOpcode> WrapExpression(std::vector<IfrOpcode> ops);

}  // namespace velk::tools
