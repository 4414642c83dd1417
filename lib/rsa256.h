// The RSA operation on 256-bit numbers (32 bytes, most significant byte first): Result =
// Base ^ Exponent mod Modulus. The modulus must be odd and have its top bit set.
#pragma once
#include "uefi/base.h"

constexpr UINTN RSA256_SIZE = 32;

VOID Rsa256ModExp(const UINT8 Base[RSA256_SIZE], const UINT8 Exponent[RSA256_SIZE], const UINT8 Modulus[RSA256_SIZE],
                  UINT8 Result[RSA256_SIZE]);
