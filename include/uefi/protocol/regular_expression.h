// EFI_REGULAR_EXPRESSION_PROTOCOL: match a string against a pattern in one of the
// syntaxes the service reports.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID EFI_REGULAR_EXPRESSION_PROTOCOL_GUID = {
    0xB3F79D9A, 0x436C, 0xDC11, {0xB0, 0x52, 0xCD, 0x85, 0xDF, 0x52, 0x4C, 0xE6}};

typedef EFI_GUID EFI_REGEX_SYNTAX_TYPE;

constexpr EFI_REGEX_SYNTAX_TYPE EFI_REGEX_SYNTAX_TYPE_POSIX_EXTENDED_GUID = {
    0x5F05B20F, 0x4A56, 0xC231, {0xFA, 0x0B, 0xA7, 0xB1, 0xF1, 0x10, 0x04, 0x1D}};
constexpr EFI_REGEX_SYNTAX_TYPE EFI_REGEX_SYNTAX_TYPE_ECMA_262_GUID = {
    0x9A473A4A, 0x4CEB, 0xB95A, {0x41, 0x5E, 0x5B, 0xA0, 0xBC, 0x63, 0x9B, 0x2E}};
constexpr EFI_REGEX_SYNTAX_TYPE EFI_REGEX_SYNTAX_TYPE_PERL_GUID = {
    0x63E60A51, 0x497D, 0xD427, {0xC4, 0xA5, 0xB8, 0xAB, 0xDC, 0x3A, 0xAE, 0xB6}};

// One capture: a span of the matched string (capture 0 is the whole match).
struct EFI_REGEX_CAPTURE {
  const CHAR16* CapturePtr;
  UINTN Length;
};
static_assert(sizeof(EFI_REGEX_CAPTURE) == 16);

struct EFI_REGULAR_EXPRESSION_PROTOCOL;

typedef EFI_STATUS(EFIAPI* EFI_REGULAR_EXPRESSION_GET_INFO)(EFI_REGULAR_EXPRESSION_PROTOCOL* This,
                                                            UINTN* RegExSyntaxTypeListSize,
                                                            EFI_REGEX_SYNTAX_TYPE* RegExSyntaxTypeList);
// Captures is pool memory allocated by the service and freed by the caller.
typedef EFI_STATUS(EFIAPI* EFI_REGULAR_EXPRESSION_MATCH)(EFI_REGULAR_EXPRESSION_PROTOCOL* This, CHAR16* String,
                                                         CHAR16* Pattern, EFI_REGEX_SYNTAX_TYPE* SyntaxType,
                                                         BOOLEAN* Result, EFI_REGEX_CAPTURE** Captures,
                                                         UINTN* CapturesCount);

struct EFI_REGULAR_EXPRESSION_PROTOCOL {
  EFI_REGULAR_EXPRESSION_MATCH MatchString;
  EFI_REGULAR_EXPRESSION_GET_INFO GetInfo;
};
static_assert(sizeof(EFI_REGULAR_EXPRESSION_PROTOCOL) == 16);
