#include "lib/rsa256.h"

namespace {

constexpr UINTN kLimbs = 8;  // 32-bit limbs, least significant first

struct WIDE {
  UINT32 Limb[kLimbs + 1];  // one spare limb for the doubling step of the reduction
};

VOID FromBytes(const UINT8 Bytes[RSA256_SIZE], WIDE* Value) {
  for (UINTN i = 0; i < kLimbs; ++i) {
    const UINT8* b = Bytes + RSA256_SIZE - 4 * (i + 1);
    Value->Limb[i] = (static_cast<UINT32>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  }
  Value->Limb[kLimbs] = 0;
}

VOID ToBytes(const WIDE& Value, UINT8 Bytes[RSA256_SIZE]) {
  for (UINTN i = 0; i < kLimbs; ++i) {
    UINT8* b = Bytes + RSA256_SIZE - 4 * (i + 1);
    b[0] = static_cast<UINT8>(Value.Limb[i] >> 24);
    b[1] = static_cast<UINT8>(Value.Limb[i] >> 16);
    b[2] = static_cast<UINT8>(Value.Limb[i] >> 8);
    b[3] = static_cast<UINT8>(Value.Limb[i]);
  }
}

BOOLEAN NotLess(const WIDE& A, const WIDE& B) {
  for (UINTN i = kLimbs + 1; i-- > 0;)
    if (A.Limb[i] != B.Limb[i]) return A.Limb[i] > B.Limb[i];
  return TRUE;
}

VOID Subtract(WIDE* A, const WIDE& B) {
  UINT64 borrow = 0;
  for (UINTN i = 0; i <= kLimbs; ++i) {
    const UINT64 d = static_cast<UINT64>(A->Limb[i]) - B.Limb[i] - borrow;
    A->Limb[i] = static_cast<UINT32>(d);
    borrow = (d >> 63) & 1;
  }
}

// A * B mod M for A, B < M: the 512-bit product reduced one bit at a time.
VOID MulMod(const WIDE& A, const WIDE& B, const WIDE& M, WIDE* Result) {
  UINT32 product[2 * kLimbs] = {};
  for (UINTN i = 0; i < kLimbs; ++i) {
    UINT64 carry = 0;
    for (UINTN j = 0; j < kLimbs; ++j) {
      const UINT64 t = static_cast<UINT64>(A.Limb[i]) * B.Limb[j] + product[i + j] + carry;
      product[i + j] = static_cast<UINT32>(t);
      carry = t >> 32;
    }
    product[i + kLimbs] = static_cast<UINT32>(carry);
  }
  WIDE r = {};
  for (UINTN bit = 2 * kLimbs * 32; bit-- > 0;) {
    UINT32 carry = (product[bit / 32] >> (bit % 32)) & 1;
    for (UINTN i = 0; i <= kLimbs; ++i) {
      const UINT32 next = r.Limb[i] >> 31;
      r.Limb[i] = (r.Limb[i] << 1) | carry;
      carry = next;
    }
    if (NotLess(r, M)) Subtract(&r, M);
  }
  *Result = r;
}

}  // namespace

VOID Rsa256ModExp(const UINT8 Base[RSA256_SIZE], const UINT8 Exponent[RSA256_SIZE], const UINT8 Modulus[RSA256_SIZE],
                  UINT8 Result[RSA256_SIZE]) {
  WIDE base, modulus, exponent;
  FromBytes(Base, &base);
  FromBytes(Modulus, &modulus);
  FromBytes(Exponent, &exponent);
  while (NotLess(base, modulus)) Subtract(&base, modulus);  // a base at or above the modulus is reduced first
  WIDE result = {};
  result.Limb[0] = 1;
  for (UINTN bit = kLimbs * 32; bit-- > 0;) {
    MulMod(result, result, modulus, &result);
    if ((exponent.Limb[bit / 32] >> (bit % 32)) & 1) MulMod(result, base, modulus, &result);
  }
  ToBytes(result, Result);
}
