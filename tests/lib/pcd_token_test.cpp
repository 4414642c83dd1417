// PcdTokenDefined walks the database with GetNextToken as a real PCD service answers it.
#include <gtest/gtest.h>

#include "lib/pcd_token.h"

namespace {

constexpr EFI_GUID kSpace = {0x9cb907c6, 0x2a7a, 0x47c0, {0xb2, 0x06, 0x1b, 0xeb, 0x1a, 0x0c, 0x6a, 0x98}};
constexpr EFI_GUID kOtherSpace = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr UINTN kTokens[] = {0x20000001, 0x20000022, 0x20000030};  // of kSpace; the default space has 7

// 0 asks for the first token; after the last comes 0; an unknown space or token is EFI_NOT_FOUND.
EFI_STATUS EFIAPI GetNextToken(const EFI_GUID* Guid, UINTN* Token) {
  static constexpr UINTN kDefault[] = {7};
  const UINTN* tokens = kDefault;
  UINTN count = 1;
  if (Guid != nullptr) {
    if (*Guid != kSpace) return EFI_NOT_FOUND;
    tokens = kTokens;
    count = 3;
  }
  if (*Token == 0) {
    *Token = tokens[0];
    return EFI_SUCCESS;
  }
  for (UINTN i = 0; i < count; ++i)
    if (tokens[i] == *Token) {
      *Token = i + 1 < count ? tokens[i + 1] : 0;
      return EFI_SUCCESS;
    }
  return EFI_NOT_FOUND;
}

// Token 0x20000022 and default-space token 7 are booleans; the others are four bytes wide.
UINTN EFIAPI GetSize(const EFI_GUID*, UINTN Token) { return Token == 0x20000022 || Token == 7 ? 1 : 4; }

TEST(PcdTokenDefined, FindsOnlyTheTokensOfTheSpace) {
  EFI_PCD_PROTOCOL pcd{};
  pcd.GetNextToken = GetNextToken;
  struct Case {
    const EFI_GUID* space;
    UINTN token;
    bool defined;
  } cases[] = {
      {&kSpace, 0x20000001, true},       {&kSpace, 0x20000022, true},  {&kSpace, 0x20000030, true},
      {&kSpace, 0x20000023, false},      {&kSpace, 0, false},          {&kOtherSpace, 0x20000022, false},
      {nullptr, 7, true},                {nullptr, 8, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PcdTokenDefined(&pcd, c.space, c.token), c.defined) << std::hex << c.token;
  EXPECT_FALSE(PcdTokenDefined(nullptr, &kSpace, 0x20000022));
}

TEST(PcdTokenDefined, ABooleanMustAlsoBeOneByteWide) {
  EFI_PCD_PROTOCOL pcd{};
  pcd.GetNextToken = GetNextToken;
  pcd.GetSize = GetSize;
  EXPECT_TRUE(PcdBooleanDefined(&pcd, &kSpace, 0x20000022));
  EXPECT_FALSE(PcdBooleanDefined(&pcd, &kSpace, 0x20000001));  // defined, but not a boolean
  EXPECT_FALSE(PcdBooleanDefined(&pcd, &kOtherSpace, 0x20000022));
  EXPECT_TRUE(PcdBooleanDefined(&pcd, nullptr, 7));
}

}  // namespace
