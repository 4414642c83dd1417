// The characters the packed font must draw: what a firmware keyboard can type (printable
// ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic, common punctuation and symbols), the
// arrows, shapes and box-drawing characters the UI uses, and every character of the
// project's string sources (the only East Asian characters it holds).
#pragma once
#include <set>
#include <string>
#include <vector>

namespace velk::tools {

std::set<char32_t> BaseCharacterSet();
// Every character written in the .uni sources (literal text and \x / \u escapes); ASCII
// control characters are left out.
std::set<char32_t> CharactersOfStringSources(const std::vector<std::string>& paths);
// True for the ideographic and other East Asian ranges drawn from the CJK font.
bool IsEastAsian(char32_t c);

}  // namespace velk::tools
