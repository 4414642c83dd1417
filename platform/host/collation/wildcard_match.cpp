#include "platform/host/collation/wildcard_match.h"

#include "platform/host/collation/case_mapping.h"

namespace host::collation {
namespace {

// Whether `c` is in the set that starts after the '[' at `set`; *next receives the
// position after the closing ']'. False for an unterminated set.
bool MatchSet(const char16_t* set, char16_t c, const char16_t** next) {
  const char16_t upper = ToUpper(c);
  bool found = false;
  const char16_t* p = set;
  while (*p != u']') {
    if (*p == 0) return false;
    char16_t low = ToUpper(*p);
    char16_t high = low;
    if (p[1] == u'-' && p[2] != u']' && p[2] != 0) {
      high = ToUpper(p[2]);
      p += 2;
    }
    if (upper >= low && upper <= high) found = true;
    ++p;
  }
  *next = p + 1;
  return found;
}

// Whether the single-character element at `pattern` (not '*') accepts `c`; *next receives
// the position after the element.
bool MatchElement(const char16_t* pattern, char16_t c, const char16_t** next) {
  if (*pattern == u'?') {
    *next = pattern + 1;
    return true;
  }
  if (*pattern == u'[') return MatchSet(pattern + 1, c, next);
  *next = pattern + 1;
  return ToUpper(*pattern) == ToUpper(c);
}

}  // namespace

// Every element but '*' consumes exactly one character, so going back to the most recent
// '*' and letting it take one more character finds a match whenever one exists, in time
// proportional to the product of the lengths at worst.
bool WildcardMatch(const char16_t* string, const char16_t* pattern) {
  const char16_t* s = string;
  const char16_t* p = pattern;
  const char16_t* afterStar = nullptr;
  const char16_t* starString = nullptr;
  while (*s != 0) {
    if (*p == u'*') {
      afterStar = ++p;
      starString = s;
      continue;
    }
    const char16_t* next = nullptr;
    if (*p != 0 && MatchElement(p, *s, &next)) {
      p = next;
      ++s;
      continue;
    }
    if (afterStar == nullptr) return false;
    p = afterStar;
    s = ++starString;
  }
  while (*p == u'*') ++p;
  return *p == 0;
}

}  // namespace host::collation
