// The RSA operation on 256-bit and on 2048-bit numbers (most significant byte first):
// Result = Base ^ Exponent mod Modulus. The modulus must be odd and have its top bit set.
#pragma once
#include "uefi/base.h"

constexpr UINTN RSA256_SIZE = 32;
constexpr UINTN RSA2048_SIZE = 256;

VOID Rsa256ModExp(const UINT8 Base[RSA256_SIZE], const UINT8 Exponent[RSA256_SIZE], const UINT8 Modulus[RSA256_SIZE],
                  UINT8 Result[RSA256_SIZE]);
VOID Rsa2048ModExp(const UINT8 Base[RSA2048_SIZE], const UINT8 Exponent[RSA2048_SIZE],
                   const UINT8 Modulus[RSA2048_SIZE], UINT8 Result[RSA2048_SIZE]);
