#include "platform/host/input/input_script.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/host/core/device_path_util.h"

namespace host {
namespace {

struct NamedKey {
  const char* name;
  EFI_INPUT_KEY key;
};

// Searched by name, ignoring case, when a script is parsed, and by value when an event is
// described. An entry carries either a scan code or a character, with the other part zero or
// SCAN_NULL.
constexpr NamedKey kNamedKeys[] = {
    {"Esc", {SCAN_ESC, 0}},
    {"Enter", {SCAN_NULL, CHAR_CARRIAGE_RETURN}},
    {"Tab", {SCAN_NULL, CHAR_TAB}},
    {"Backspace", {SCAN_NULL, CHAR_BACKSPACE}},
    {"Space", {SCAN_NULL, u' '}},
    {"Up", {SCAN_UP, 0}},
    {"Down", {SCAN_DOWN, 0}},
    {"Left", {SCAN_LEFT, 0}},
    {"Right", {SCAN_RIGHT, 0}},
    {"Home", {SCAN_HOME, 0}},
    {"End", {SCAN_END, 0}},
    {"PgUp", {SCAN_PAGE_UP, 0}},
    {"PgDn", {SCAN_PAGE_DOWN, 0}},
    {"Ins", {SCAN_INSERT, 0}},
    {"Del", {SCAN_DELETE, 0}},
    {"F1", {SCAN_F1, 0}},
    {"F2", {SCAN_F2, 0}},
    {"F3", {SCAN_F3, 0}},
    {"F4", {SCAN_F4, 0}},
    {"F5", {SCAN_F5, 0}},
    {"F6", {SCAN_F6, 0}},
    {"F7", {SCAN_F7, 0}},
    {"F8", {SCAN_F8, 0}},
    {"F9", {SCAN_F9, 0}},
    {"F10", {SCAN_F10, 0}},
    {"F11", {SCAN_F11, 0}},
    {"F12", {SCAN_F12, 0}},
};

constexpr int kMaxRepeat = 1000;
constexpr UINT64 kMaxWaitSeconds = 24 * 3600;

struct Token {
  enum class Type { Word, Text } type;
  std::string text;  // a word as written; a text literal after its escapes
  // Position of the token's first character, counted from 1, for error messages.
  int line;
  int column;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Run has to finish before EndLine and EndColumn mean anything, since it records the end position
// as its last step.
class Lexer {
 public:
  explicit Lexer(std::string_view script) : s_(script) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanks();
      if (pos_ >= s_.size()) break;
      tokens.push_back(s_[pos_] == '"' ? Text() : Word());
    }
    endLine_ = line_;
    endColumn_ = Column();
    return tokens;
  }
  int EndLine() const { return endLine_; }
  int EndColumn() const { return endColumn_; }

 private:
  // Counts bytes, so a tab is one column and a UTF-8 character of several bytes takes several.
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }
  // The one place that keeps the line count, so a newline must be passed through here. The comment
  // and word loops move `pos_` directly because they stop before a newline.
  void Advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      lineStart_ = pos_ + 1;
    }
    ++pos_;
  }
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[pos_]))) {
        Advance();
      } else if (s_[pos_] == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  // A quote or '#' ends a word even without a blank: Tab"x" gives the word Tab and then the text
  // x.
  Token Word() {
    Token t{Token::Type::Word, {}, line_, Column()};
    while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_])) && s_[pos_] != '"' &&
           s_[pos_] != '#')
      t.text.push_back(s_[pos_++]);
    return t;
  }
  Token Text() {
    Token t{Token::Type::Text, {}, line_, Column()};
    Advance();  // opening quote
    for (;;) {
      // Reports where the literal began, as the end of the script says little about which quote
      // was left open.
      if (pos_ >= s_.size()) throw InputScriptError(t.line, t.column, "text without its closing quote");
      const char c = s_[pos_];
      if (c == '"') {
        Advance();
        return t;
      }
      if (c == '\n')
        throw InputScriptError(t.line, t.column, "text without its closing quote on its line (\\n is Enter)");
      if (c == '\\') {
        // Taken before the backslash is passed, so that an unknown escape is reported at the
        // backslash.
        const int column = Column();
        Advance();
        if (pos_ >= s_.size()) throw InputScriptError(t.line, t.column, "text without its closing quote");
        switch (s_[pos_]) {
          case '"': t.text.push_back('"'); break;
          case '\\': t.text.push_back('\\'); break;
          // A line break is typed as a carriage return, the character that the Enter key carries
          // in the table.
          case 'n': t.text.push_back('\r'); break;
          case 't': t.text.push_back('\t'); break;
          default:
            throw InputScriptError(line_, column, std::string("unknown escape \\") + s_[pos_] +
                                                      " (known: \\\" \\\\ \\n \\t)");
        }
        Advance();
        continue;
      }
      t.text.push_back(c);
      Advance();
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
  int endLine_ = 1;
  int endColumn_ = 1;
};

// Accepts whole decimal numbers only; an empty text or a lone sign gives nullopt. The limit of
// nine digits keeps the value within 999,999,999, so it cannot overflow here and survives the cast
// to INT32 in Number.
std::optional<INT64> ParseInteger(std::string_view text, bool allowSign) {
  size_t i = 0;
  bool negative = false;
  if (allowSign && !text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size() || text.size() - i > 9) return std::nullopt;
  INT64 value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, int endLine, int endColumn)
      : tokens_(std::move(tokens)), endLine_(endLine), endColumn_(endColumn) {}

  std::vector<InputEvent> Run() {
    while (next_ < tokens_.size()) Item();
    if (afterWait_) {  // a final wait keeps the script alive for that long
      InputEvent idle;
      idle.due = time_ + delay_;
      events_.push_back(idle);
    }
    // A release is due some time after its press and may fall behind later items, so the list is
    // not yet in order. The sort must be stable: events due together, such as a click's move and
    // its press, have to keep their script order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.due < b.due; });
    return events_;
  }

 private:
  const Token& Take(const char* what) {
    if (next_ >= tokens_.size()) throw InputScriptError(endLine_, endColumn_, std::string("expected ") + what);
    return tokens_[next_++];
  }
  // Signs are accepted here although click coordinates allow none. "click -5 3" therefore fails
  // with a message about the coordinate, rather than being read as a bare click and an unknown
  // key.
  bool NextIsNumber() const {
    return next_ < tokens_.size() && tokens_[next_].type == Token::Type::Word &&
           ParseInteger(tokens_[next_].text, true).has_value();
  }
  INT32 Number(const char* what, bool allowSign) {
    const Token& t = Take(what);
    auto value = t.type == Token::Type::Word ? ParseInteger(t.text, allowSign) : std::nullopt;
    if (!value) throw InputScriptError(t.line, t.column, std::string("expected ") + what + ", found '" + t.text + "'");
    return static_cast<INT32>(*value);
  }
  // Starts the next item: it is due one step (or the pending wait) after the previous one.
  UINT64 NextItemTime() {
    // The first item is due at kInputStep, as the clock starts at 0. After "wait 500ms" the next
    // item comes 5,000,000 ticks after the previous one, and the delay then falls back to the
    // usual step.
    time_ += delay_;
    delay_ = kInputStep;
    afterWait_ = false;
    return time_;
  }
  void Emit(InputEvent e) { events_.push_back(e); }

  void Key(EFI_INPUT_KEY key) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.due = NextItemTime();
    e.key = key;
    Emit(e);
  }
  void Click(PointerButton button) {
    const UINT64 at = NextItemTime();
    if (NextIsNumber()) {
      InputEvent move;
      move.kind = InputEvent::Kind::MoveTo;
      move.due = at;
      move.x = Number("an X coordinate", false);
      move.y = Number("a Y coordinate", false);
      Emit(move);
    }
    InputEvent press;
    press.kind = InputEvent::Kind::Button;
    press.button = button;
    press.due = at;
    press.pressed = true;
    Emit(press);
    press.due = at + kInputClickHold;
    press.pressed = false;
    Emit(press);
  }
  void Wait(const Token& command) {
    if (next_ >= tokens_.size())
      throw InputScriptError(command.line, command.column, "wait needs a duration such as 500ms or 2s");
    const Token& t = Take("a duration");
    const std::string text = Lower(t.text);
    UINT64 unit = 0;
    std::string_view digits = text;
    if (text.size() > 2 && text.ends_with("ms")) {
      unit = 10'000;
      digits.remove_suffix(2);
    } else if (text.size() > 2 && text.ends_with("us")) {
      unit = 10;
      digits.remove_suffix(2);
    } else if (text.size() > 1 && text.ends_with("s")) {
      unit = 10'000'000;
      digits.remove_suffix(1);
    }
    auto value = t.type == Token::Type::Word && unit ? ParseInteger(digits, false) : std::nullopt;
    if (!value)
      throw InputScriptError(t.line, t.column, "expected a duration such as 500ms or 2s, found '" + t.text + "'");
    const UINT64 ticks = static_cast<UINT64>(*value) * unit;
    if (ticks > kMaxWaitSeconds * 10'000'000) throw InputScriptError(t.line, t.column, "wait longer than a day");
    delay_ = (afterWait_ ? delay_ : 0) + ticks;
    afterWait_ = true;
  }
  void Text(const Token& t) {
    for (char16_t ch : ToUtf16(t.text)) {
      if (ch >= 0xD800 && ch < 0xE000)
        throw InputScriptError(t.line, t.column, "text holds a character a console key cannot carry");
      Key({SCAN_NULL, ch});
    }
  }
  void NamedKeyItem(const Token& t) {
    std::string name = Lower(t.text);
    int repeat = 1;
    if (auto star = name.find('*'); star != std::string::npos) {
      auto count = ParseInteger(std::string_view(name).substr(star + 1), false);
      if (!count || *count < 1 || *count > kMaxRepeat)
        throw InputScriptError(t.line, t.column + static_cast<int>(star) + 1,
                               "a repeat count is a number from 1 to " + std::to_string(kMaxRepeat));
      repeat = static_cast<int>(*count);
      name.resize(star);
    }
    for (const NamedKey& k : kNamedKeys) {
      if (name == Lower(k.name)) {
        for (int i = 0; i < repeat; ++i) Key(k.key);
        return;
      }
    }
    throw InputScriptError(t.line, t.column,
                           "unknown key or command '" + t.text + "' (literal text goes in double quotes)");
  }

  void Item() {
    const Token& t = tokens_[next_++];
    if (t.type == Token::Type::Text) return Text(t);
    const std::string word = Lower(t.text);
    if (word == "wait") return Wait(t);
    if (word == "click") return Click(PointerButton::Left);
    if (word == "rclick") return Click(PointerButton::Right);
    if (word == "move" || word == "rmove") {
      InputEvent e;
      const bool relative = word == "rmove";
      e.kind = relative ? InputEvent::Kind::MoveBy : InputEvent::Kind::MoveTo;
      e.due = NextItemTime();
      e.x = Number(relative ? "a DX distance" : "an X coordinate", relative);
      e.y = Number(relative ? "a DY distance" : "a Y coordinate", relative);
      return Emit(e);
    }
    if (word == "press" || word == "release" || word == "rpress" || word == "rrelease") {
      InputEvent e;
      e.kind = InputEvent::Kind::Button;
      e.due = NextItemTime();
      e.button = word[0] == 'r' && word != "release" ? PointerButton::Right : PointerButton::Left;
      e.pressed = word == "press" || word == "rpress";
      return Emit(e);
    }
    if (word == "touch" || word == "lift") {
      InputEvent e;
      e.kind = InputEvent::Kind::Touch;
      e.due = NextItemTime();
      e.x = Number("an X coordinate", false);
      e.y = Number("a Y coordinate", false);
      e.pressed = word == "touch";
      return Emit(e);
    }
    if (word == "tap") {
      InputEvent e;
      e.kind = InputEvent::Kind::Touch;
      e.due = NextItemTime();
      e.x = Number("an X coordinate", false);
      e.y = Number("a Y coordinate", false);
      e.pressed = true;
      Emit(e);
      e.due += kInputClickHold;
      e.pressed = false;
      return Emit(e);
    }
    NamedKeyItem(t);
  }

  std::vector<Token> tokens_;
  size_t next_ = 0;
  int endLine_;
  int endColumn_;
  std::vector<InputEvent> events_;
  UINT64 time_ = 0;
  UINT64 delay_ = kInputStep;
  bool afterWait_ = false;
};

}  // namespace

InputScriptError::InputScriptError(int line, int column, const std::string& message)
    : std::runtime_error("input script, line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                         message),
      line_(line),
      column_(column) {}

std::string DescribeInputEvent(const InputEvent& e) {
  const std::string at = std::to_string(e.x) + " " + std::to_string(e.y);
  switch (e.kind) {
    case InputEvent::Kind::Key:
      // Named keys come first, so a typed carriage return reads "key Enter" and not a raw control
      // character.
      for (const NamedKey& k : kNamedKeys)
        if (k.key.ScanCode == e.key.ScanCode && k.key.UnicodeChar == e.key.UnicodeChar) return std::string("key ") + k.name;
      return "key '" + ToUtf8(std::u16string(1, e.key.UnicodeChar)) + "'";
    case InputEvent::Kind::MoveTo: return "move " + at;
    case InputEvent::Kind::MoveBy: return "rmove " + at;
    case InputEvent::Kind::Button:
      return std::string("click ") + (e.button == PointerButton::Left ? "left" : "right") + (e.pressed ? " down" : " up");
    case InputEvent::Kind::Touch: return "touch " + at + (e.pressed ? " down" : " up");
    case InputEvent::Kind::Idle: return "end of a wait";
  }
  return "?";
}

std::string ScriptItem(const InputEvent& e) {
  const std::string at = std::to_string(e.x) + " " + std::to_string(e.y);
  switch (e.kind) {
    case InputEvent::Kind::Key: {
      for (const NamedKey& k : kNamedKeys)
        if (k.key.ScanCode == e.key.ScanCode && k.key.UnicodeChar == e.key.UnicodeChar) return k.name;
      if (e.key.ScanCode != SCAN_NULL || e.key.UnicodeChar < 0x20 || (e.key.UnicodeChar >= 0xD800 && e.key.UnicodeChar < 0xE000))
        return "";  // no script item carries it
      const char16_t ch = e.key.UnicodeChar;
      if (ch == u'"') return "\"\\\"\"";
      if (ch == u'\\') return "\"\\\\\"";
      return "\"" + ToUtf8(std::u16string(1, ch)) + "\"";
    }
    case InputEvent::Kind::MoveTo: return "move " + at;
    case InputEvent::Kind::MoveBy: return "rmove " + at;
    case InputEvent::Kind::Button:
      return std::string(e.button == PointerButton::Right ? "r" : "") + (e.pressed ? "press" : "release");
    case InputEvent::Kind::Touch: return std::string(e.pressed ? "touch " : "lift ") + at;
    case InputEvent::Kind::Idle: return "";
  }
  return "";
}

std::vector<InputEvent> ParseInputScript(std::string_view script) {
  Lexer lexer(script);
  std::vector<Token> tokens = lexer.Run();
  // The Parser gets the end position so that an operand missing at the end of the script can be
  // reported there, where no token is left to point at.
  return Parser(std::move(tokens), lexer.EndLine(), lexer.EndColumn()).Run();
}

}  // namespace host
