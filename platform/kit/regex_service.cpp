// EFI_REGULAR_EXPRESSION_PROTOCOL for a firmware that has none (the recovery reads its
// manifest entries with it). A small backtracking matcher of the common core of the Perl and
// POSIX extended syntaxes: literals and escapes, ".", bracket expressions with ranges and the
// POSIX classes ([:xdigit:] ...), capturing groups, "|", and the quantifiers "*", "+", "?".
// Patterns beyond that are refused with EFI_UNSUPPORTED rather than matched wrongly.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "platform/kit/kit.h"
#include "uefi/protocol/regular_expression.h"

namespace {

constexpr UINTN kMaxNodes = 128;
constexpr UINTN kMaxGroups = 16;
constexpr UINTN kMaxAlternatives = 64;
constexpr UINTN kMaxBranches = 128;  // sequence slots of all alternatives
constexpr UINTN kUnbounded = ~static_cast<UINTN>(0);

enum class NodeKind : UINT8 { Literal, Any, Class, Group };

struct NODE;
struct SEQUENCE {  // nodes matched one after another
  NODE* Nodes[kMaxNodes];
  UINTN Count;
};

struct NODE {
  NodeKind Kind;
  CHAR16 Literal;
  UINT8 Set[16];  // Class: bit per ASCII character
  BOOLEAN Negated;
  UINTN Group;             // Group: capture index (1 ..)
  UINTN FirstAlternative;  // Group: its alternatives in the parser's table
  UINTN AlternativeCount;
  UINTN Min, Max;
};

struct PARSER {
  const CHAR16* At;
  NODE Nodes[kMaxNodes];
  UINTN NodeCount;
  SEQUENCE* Alternatives[kMaxAlternatives];
  UINTN AlternativeCount;
  SEQUENCE Sequences[kMaxBranches];
  UINTN SequenceCount;
  UINTN GroupCount;
  bool Failed;
};

void AddToSet(NODE* Node, UINTN C) {
  if (C < 128) Node->Set[C / 8] = static_cast<UINT8>(Node->Set[C / 8] | (1u << (C % 8)));
}

bool InPosixClass(const CHAR16* Name, UINTN Length, UINTN C) {
  auto is = [&](const char* n) {
    for (UINTN i = 0; i < Length; ++i)
      if (n[i] == '\0' || static_cast<CHAR16>(n[i]) != Name[i]) return false;
    return n[Length] == '\0';
  };
  const bool upper = C >= 'A' && C <= 'Z', lower = C >= 'a' && C <= 'z', digit = C >= '0' && C <= '9';
  const bool punct = (C >= 33 && C <= 47) || (C >= 58 && C <= 64) || (C >= 91 && C <= 96) || (C >= 123 && C <= 126);
  if (is("alnum")) return upper || lower || digit;
  if (is("alpha")) return upper || lower;
  if (is("digit")) return digit;
  if (is("xdigit")) return digit || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
  if (is("upper")) return upper;
  if (is("lower")) return lower;
  if (is("blank")) return C == ' ' || C == '\t';
  if (is("space")) return C == ' ' || (C >= 9 && C <= 13);
  if (is("punct")) return punct;
  if (is("print")) return C >= 32 && C <= 126;
  if (is("graph")) return C >= 33 && C <= 126;
  if (is("cntrl")) return C < 32 || C == 127;
  return false;
}

bool KnownPosixClass(const CHAR16* Name, UINTN Length) {
  for (UINTN c = 0; c < 128; ++c)
    if (InPosixClass(Name, Length, c)) return true;
  return false;
}

SEQUENCE* ParseAlternatives(PARSER& P, UINTN* First, UINTN* Count);

NODE* NewNode(PARSER& P, NodeKind Kind) {
  if (P.NodeCount == kMaxNodes) {
    P.Failed = true;
    return nullptr;
  }
  NODE* node = &P.Nodes[P.NodeCount++];
  ZeroMem(node, sizeof *node);
  node->Kind = Kind;
  node->Min = node->Max = 1;
  return node;
}

bool ParseBracket(PARSER& P, NODE* Node) {  // P.At just past '['
  if (*P.At == u'^') {
    Node->Negated = TRUE;
    ++P.At;
  }
  bool first = true;
  while (*P.At != 0 && (*P.At != u']' || first)) {
    first = false;
    if (P.At[0] == u'[' && P.At[1] == u':') {
      const CHAR16* name = P.At + 2;
      UINTN length = 0;
      while (name[length] != 0 && !(name[length] == u':' && name[length + 1] == u']')) ++length;
      if (name[length] == 0 || !KnownPosixClass(name, length)) return false;
      for (UINTN c = 0; c < 128; ++c)
        if (InPosixClass(name, length, c)) AddToSet(Node, c);
      P.At = name + length + 2;
      continue;
    }
    CHAR16 low = *P.At++;
    if (low == u'\\' && *P.At != 0) low = *P.At++;
    if (P.At[0] == u'-' && P.At[1] != u']' && P.At[1] != 0) {
      CHAR16 high = P.At[1];
      P.At += 2;
      if (high < low) return false;
      for (UINTN c = low; c <= high && c < 128; ++c) AddToSet(Node, c);
    } else {
      AddToSet(Node, low);
    }
  }
  if (*P.At != u']') return false;
  ++P.At;
  return true;
}

// One sequence, up to "|", ")" or the end.
SEQUENCE* ParseSequence(PARSER& P) {
  if (P.SequenceCount == kMaxBranches) {
    P.Failed = true;
    return nullptr;
  }
  SEQUENCE* sequence = &P.Sequences[P.SequenceCount++];
  sequence->Count = 0;
  while (!P.Failed && *P.At != 0 && *P.At != u'|' && *P.At != u')') {
    const CHAR16 c = *P.At++;
    NODE* node = nullptr;
    if (c == u'(') {
      if (*P.At == u'?') return P.Failed = true, nullptr;  // no extended groups
      node = NewNode(P, NodeKind::Group);
      if (node == nullptr || P.GroupCount + 1 >= kMaxGroups) return P.Failed = true, nullptr;
      node->Group = ++P.GroupCount;
      ParseAlternatives(P, &node->FirstAlternative, &node->AlternativeCount);
      if (P.Failed || *P.At != u')') return P.Failed = true, nullptr;
      ++P.At;
    } else if (c == u'[') {
      node = NewNode(P, NodeKind::Class);
      if (node == nullptr || !ParseBracket(P, node)) return P.Failed = true, nullptr;
    } else if (c == u'.') {
      node = NewNode(P, NodeKind::Any);
    } else if (c == u'*' || c == u'+' || c == u'?' || c == u'{' || c == u'^' || c == u'$') {
      return P.Failed = true, nullptr;  // a quantifier without an atom, or what this matcher lacks
    } else {
      node = NewNode(P, NodeKind::Literal);
      if (node != nullptr) {
        node->Literal = c;
        if (c == u'\\') {
          const CHAR16 escaped = *P.At++;
          // Escaped letters and digits are classes or references in Perl syntax: not supported.
          if (escaped == 0 || (escaped >= u'0' && escaped <= u'9') || (escaped >= u'a' && escaped <= u'z') ||
              (escaped >= u'A' && escaped <= u'Z'))
            return P.Failed = true, nullptr;
          node->Literal = escaped;
        }
      }
    }
    if (node == nullptr) return nullptr;
    if (*P.At == u'*' || *P.At == u'+' || *P.At == u'?') {
      node->Min = *P.At == u'+' ? 1 : 0;
      node->Max = *P.At == u'?' ? 1 : kUnbounded;
      ++P.At;
      if (*P.At == u'*' || *P.At == u'+' || *P.At == u'?' || *P.At == u'{') return P.Failed = true, nullptr;
    }
    if (sequence->Count == kMaxNodes) return P.Failed = true, nullptr;
    sequence->Nodes[sequence->Count++] = node;
  }
  return sequence;
}

SEQUENCE* ParseAlternatives(PARSER& P, UINTN* First, UINTN* Count) {
  // Nested groups add their alternatives while these are parsed: a group's own are kept
  // apart and then stored together.
  SEQUENCE* own[kMaxAlternatives];
  UINTN count = 0;
  for (;;) {
    SEQUENCE* sequence = ParseSequence(P);
    if (P.Failed || count == kMaxAlternatives) return P.Failed = true, nullptr;
    own[count++] = sequence;
    if (*P.At != u'|') break;
    ++P.At;
  }
  if (P.AlternativeCount + count > kMaxAlternatives) return P.Failed = true, nullptr;
  *First = P.AlternativeCount;
  *Count = count;
  for (UINTN i = 0; i < count; ++i) P.Alternatives[P.AlternativeCount++] = own[i];
  return own[count - 1];
}

// ---- Matching ---------------------------------------------------------------------------

struct MATCHER {
  const PARSER* Pattern;
  const CHAR16* Text;
  UINTN Length;
  UINTN CaptureStart[kMaxGroups];
  UINTN CaptureLength[kMaxGroups];
  UINTN End;
};

// What is left to match after the current node: the rest of a sequence, or the end of a
// group repetition, then what follows that.
struct CONTINUATION {
  const SEQUENCE* Sequence;  // NULL: a group's end
  UINTN Index;
  const NODE* Group;
  UINTN Count;
  UINTN Start;
  const CONTINUATION* Next;
};

bool Repeat(MATCHER& M, const NODE* Node, UINTN Count, UINTN Position, const CONTINUATION* After);

bool Continue(MATCHER& M, const CONTINUATION* C, UINTN Position) {
  if (C == nullptr) {
    M.End = Position;
    return true;
  }
  if (C->Sequence != nullptr) {
    if (C->Index == C->Sequence->Count) return Continue(M, C->Next, Position);
    const CONTINUATION rest = {C->Sequence, C->Index + 1, nullptr, 0, 0, C->Next};
    return Repeat(M, C->Sequence->Nodes[C->Index], 0, Position, &rest);
  }
  const UINTN g = C->Group->Group;
  const UINTN savedStart = M.CaptureStart[g], savedLength = M.CaptureLength[g];
  M.CaptureStart[g] = C->Start;
  M.CaptureLength[g] = Position - C->Start;
  // An empty repetition beyond the minimum would repeat for ever: it ends the group.
  const bool matched = Position == C->Start && C->Count + 1 >= C->Group->Min
                           ? Continue(M, C->Next, Position)
                           : Repeat(M, C->Group, C->Count + 1, Position, C->Next);
  if (!matched) {
    M.CaptureStart[g] = savedStart;
    M.CaptureLength[g] = savedLength;
  }
  return matched;
}

bool CharacterMatches(const NODE* Node, CHAR16 C) {
  switch (Node->Kind) {
    case NodeKind::Literal:
      return C == Node->Literal;
    case NodeKind::Any:
      return C != u'\n';
    case NodeKind::Class: {
      const bool in = C < 128 && (Node->Set[C / 8] >> (C % 8)) & 1;
      return Node->Negated ? !in : in;
    }
    default:
      return false;
  }
}

// Greedy: one more repetition first, then what follows.
bool Repeat(MATCHER& M, const NODE* Node, UINTN Count, UINTN Position, const CONTINUATION* After) {
  if (Count < Node->Max) {
    if (Node->Kind == NodeKind::Group) {
      for (UINTN a = 0; a < Node->AlternativeCount; ++a) {
        const CONTINUATION end = {nullptr, 0, Node, Count, Position, After};
        const CONTINUATION body = {M.Pattern->Alternatives[Node->FirstAlternative + a], 0, nullptr, 0, 0, &end};
        if (Continue(M, &body, Position)) return true;
      }
    } else if (Position < M.Length && CharacterMatches(Node, M.Text[Position]) &&
               Repeat(M, Node, Count + 1, Position + 1, After)) {
      return true;
    }
  }
  return Count >= Node->Min && Continue(M, After, Position);
}

EFI_STATUS EFIAPI MatchString(EFI_REGULAR_EXPRESSION_PROTOCOL*, CHAR16* String, CHAR16* Pattern,
                              EFI_REGEX_SYNTAX_TYPE* SyntaxType, BOOLEAN* Result, EFI_REGEX_CAPTURE** Captures,
                              UINTN* CapturesCount) {
  if (String == nullptr || Pattern == nullptr || Result == nullptr) return EFI_INVALID_PARAMETER;
  if (Captures != nullptr) *Captures = nullptr;
  if (SyntaxType != nullptr && *SyntaxType != EFI_REGEX_SYNTAX_TYPE_PERL_GUID &&
      *SyntaxType != EFI_REGEX_SYNTAX_TYPE_POSIX_EXTENDED_GUID)
    return EFI_UNSUPPORTED;
  // The parser and matcher state are large for a stack: pool memory.
  auto* parser = static_cast<PARSER*>(AllocateZeroPool(sizeof(PARSER)));
  auto* matcher = static_cast<MATCHER*>(AllocateZeroPool(sizeof(MATCHER)));
  if (parser == nullptr || matcher == nullptr) {
    FreePool(parser);
    FreePool(matcher);
    return EFI_OUT_OF_RESOURCES;
  }
  parser->At = Pattern;
  UINTN first = 0, count = 0;
  ParseAlternatives(*parser, &first, &count);
  EFI_STATUS status = parser->Failed || *parser->At != 0 ? EFI_UNSUPPORTED : EFI_SUCCESS;
  NODE top = {};
  if (!EFI_ERROR(status)) {
    top.Kind = NodeKind::Group;  // the whole pattern as group 0
    top.FirstAlternative = first;
    top.AlternativeCount = count;
    top.Min = top.Max = 1;
    matcher->Pattern = parser;
    matcher->Text = String;
    while (String[matcher->Length] != 0) ++matcher->Length;
    *Result = FALSE;
    for (UINTN start = 0; start <= matcher->Length && !*Result; ++start) {  // the leftmost match
      for (UINTN g = 0; g < kMaxGroups; ++g) matcher->CaptureStart[g] = kUnbounded;
      *Result = Repeat(*matcher, &top, 0, start, nullptr) ? TRUE : FALSE;
    }
  }
  if (!EFI_ERROR(status) && *Result && Captures != nullptr && CapturesCount != nullptr) {
    const UINTN groups = parser->GroupCount + 1;
    auto* list = static_cast<EFI_REGEX_CAPTURE*>(AllocateZeroPool(groups * sizeof(EFI_REGEX_CAPTURE)));
    if (list == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      for (UINTN g = 0; g < groups; ++g)
        if (matcher->CaptureStart[g] != kUnbounded) {
          list[g].CapturePtr = String + matcher->CaptureStart[g];
          list[g].Length = matcher->CaptureLength[g];
        }
      *Captures = list;
      *CapturesCount = groups;
    }
  } else if (CapturesCount != nullptr) {
    *CapturesCount = 0;
  }
  FreePool(parser);
  FreePool(matcher);
  return status;
}

EFI_STATUS EFIAPI GetInfo(EFI_REGULAR_EXPRESSION_PROTOCOL*, UINTN* ListSize, EFI_REGEX_SYNTAX_TYPE* List) {
  if (ListSize == nullptr) return EFI_INVALID_PARAMETER;
  constexpr UINTN kSize = 2 * sizeof(EFI_REGEX_SYNTAX_TYPE);
  if (*ListSize < kSize || List == nullptr) {
    *ListSize = kSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  List[0] = EFI_REGEX_SYNTAX_TYPE_PERL_GUID;
  List[1] = EFI_REGEX_SYNTAX_TYPE_POSIX_EXTENDED_GUID;
  *ListSize = kSize;
  return EFI_SUCCESS;
}

constinit EFI_REGULAR_EXPRESSION_PROTOCOL mRegex = {MatchString, GetInfo};

}  // namespace

EFI_STATUS InstallKitRegularExpressions() {
  VOID* existing = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&EFI_REGULAR_EXPRESSION_PROTOCOL_GUID, nullptr, &existing)))
    return EFI_SUCCESS;  // the firmware has its own
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &EFI_REGULAR_EXPRESSION_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &mRegex);
}
