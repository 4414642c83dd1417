#include "lib/rsa256.h"

namespace {

// Numbers of kLimbs 32-bit limbs, least significant first: 8 for RSA256_SIZE, 64 for RSA2048_SIZE.
template <UINTN kLimbs> struct WIDE {
  static constexpr UINTN kBytes = 4 * kLimbs;
  UINT32 Limb[kLimbs + 1];  // one spare limb for the doubling step of the reduction
};

template <UINTN kLimbs> VOID FromBytes(const UINT8* Bytes, WIDE<kLimbs>* Value) {
  for (UINTN i = 0; i < kLimbs; ++i) {
    const UINT8* b = Bytes + WIDE<kLimbs>::kBytes - 4 * (i + 1);
    Value->Limb[i] = (static_cast<UINT32>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  }
  Value->Limb[kLimbs] = 0;
}

template <UINTN kLimbs> VOID ToBytes(const WIDE<kLimbs>& Value, UINT8* Bytes) {
  for (UINTN i = 0; i < kLimbs; ++i) {
    UINT8* b = Bytes + WIDE<kLimbs>::kBytes - 4 * (i + 1);
    b[0] = static_cast<UINT8>(Value.Limb[i] >> 24);
    b[1] = static_cast<UINT8>(Value.Limb[i] >> 16);
    b[2] = static_cast<UINT8>(Value.Limb[i] >> 8);
    b[3] = static_cast<UINT8>(Value.Limb[i]);
  }
}

template <UINTN kLimbs> BOOLEAN NotLess(const WIDE<kLimbs>& A, const WIDE<kLimbs>& B) {
  for (UINTN i = kLimbs + 1; i-- > 0;)
    if (A.Limb[i] != B.Limb[i]) return A.Limb[i] > B.Limb[i];
  return TRUE;
}

template <UINTN kLimbs> VOID Subtract(WIDE<kLimbs>* A, const WIDE<kLimbs>& B) {
  UINT64 borrow = 0;
  for (UINTN i = 0; i <= kLimbs; ++i) {
    const UINT64 d = static_cast<UINT64>(A->Limb[i]) - B.Limb[i] - borrow;
    A->Limb[i] = static_cast<UINT32>(d);
    borrow = (d >> 63) & 1;
  }
}

// A * B mod M for A, B < M: the double-width product reduced one bit at a time.
template <UINTN kLimbs>
VOID MulMod(const WIDE<kLimbs>& A, const WIDE<kLimbs>& B, const WIDE<kLimbs>& M, WIDE<kLimbs>* Result) {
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
  WIDE<kLimbs> r = {};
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

// Result = Base ^ Exponent mod Modulus, all of kLimbs limbs.
template <UINTN kLimbs>
VOID ModExp(const UINT8* Base, const UINT8* Exponent, const UINT8* Modulus, UINT8* Result) {
  WIDE<kLimbs> base, modulus, exponent;
  FromBytes(Base, &base);
  FromBytes(Modulus, &modulus);
  FromBytes(Exponent, &exponent);
  while (NotLess(base, modulus)) Subtract(&base, modulus);  // a base at or above the modulus is reduced first
  WIDE<kLimbs> result = {};
  result.Limb[0] = 1;
  // Leading zero bits of the exponent square 1 and change nothing; they are skipped.
  UINTN top = kLimbs * 32;
  while (top > 0 && ((exponent.Limb[(top - 1) / 32] >> ((top - 1) % 32)) & 1) == 0) --top;
  for (UINTN bit = top; bit-- > 0;) {
    MulMod(result, result, modulus, &result);
    if ((exponent.Limb[bit / 32] >> (bit % 32)) & 1) MulMod(result, base, modulus, &result);
  }
  ToBytes(result, Result);
}

}  // namespace

VOID Rsa256ModExp(const UINT8 Base[RSA256_SIZE], const UINT8 Exponent[RSA256_SIZE], const UINT8 Modulus[RSA256_SIZE],
                  UINT8 Result[RSA256_SIZE]) {
  ModExp<RSA256_SIZE / 4>(Base, Exponent, Modulus, Result);
}

VOID Rsa2048ModExp(const UINT8 Base[RSA2048_SIZE], const UINT8 Exponent[RSA2048_SIZE],
                   const UINT8 Modulus[RSA2048_SIZE], UINT8 Result[RSA2048_SIZE]) {
  ModExp<RSA2048_SIZE / 4>(Base, Exponent, Modulus, Result);
}
