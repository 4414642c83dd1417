// Simple one-to-one case mapping of the scripts the setup's languages are written in:
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic. Characters without a case partner
// map to themselves.
#pragma once

namespace host::collation {

char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);

}  // namespace host::collation
