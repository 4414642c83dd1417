// Case-insensitive wildcard matching of whole strings: '*' matches any run of characters
// (also none), '?' exactly one, "[...]" one character of a set whose members are single
// characters or ranges "a-z". A set without its closing ']' matches nothing.
#pragma once

namespace host::collation {

bool WildcardMatch(const char16_t* string, const char16_t* pattern);

}  // namespace host::collation
