// The string compiler's packages read back through the platform's HII string protocol:
// every string in each language, the language name as string 1, and nothing for a string a
// language lacks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/hii/hii_database.h"
#include "platform/host/hii/hii_strings.h"
#include "tools/common/byte_buffer.h"
#include "tools/unic/string_package.h"

using namespace velk::tools;

// Feeds the compiler's output to the host's HII database and asks for every id in every language.
// German lacks id 3, which lies inside a SKIP, and Japanese lacks ids 3 and 16, which lie past its
// END, so both kinds of gap are read.
TEST(StringReadback, EveryStringInEveryLanguage) {
  UniTable table;
  table.ParseFile(VELK_TOOLS_TEST_DATA "/three_languages.uni");
  table.AssignIds();
  std::vector<uint8_t> packages = BuildStringPackages(table);

  ByteBuffer list;
  list.guid({0x1A2B3C4D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}});
  // The list length counts everything: 16 bytes of GUID and 4 of this field, the packages, and the
  // 4-byte END package appended last.
  list.u32(20 + packages.size() + 4);
  list.append(packages);
  // The END package is a bare header, with length 4 in the low 24 bits and its type in the top
  // byte.
  list.u32(4 | uint32_t{EFI_HII_PACKAGE_END} << 24);

  host::hii::HiiDatabase database;
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(database.NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.bytes().data()),
                                    nullptr, nullptr, &handle),
            EFI_SUCCESS);

  auto read = [&](const char* language, EFI_STRING_ID id, std::u16string* text) {
    CHAR16 buffer[128];
    // GetString takes the size in bytes, not characters, hence 256 for 128 CHAR16.
    UINTN size = sizeof buffer;
    EFI_STATUS status = host::hii::GetString(database, language, handle, id, buffer, &size, nullptr);
    if (status == EFI_SUCCESS) *text = buffer;
    return status;
  };
  for (const UniLanguage& language : table.languages()) {
    SCOPED_TRACE(language.code);
    std::u16string text;
    ASSERT_EQ(read(language.code.c_str(), 1, &text), EFI_SUCCESS);
    EXPECT_EQ(text, language.name);
    for (size_t i = 0; i < table.strings().size(); ++i) {
      const UniString& s = table.strings()[i];
      auto expected = s.text.find(language.code);
      // ids() runs parallel to strings(), so the same index gives a string and its id.
      EFI_STATUS status = read(language.code.c_str(), static_cast<EFI_STRING_ID>(table.ids()[i]), &text);
      if (expected == s.text.end()) {
        EXPECT_EQ(status, EFI_NOT_FOUND) << s.name;
      } else {
        ASSERT_EQ(status, EFI_SUCCESS) << s.name;
        EXPECT_EQ(text, expected->second) << s.name;
      }
    }
  }
}
