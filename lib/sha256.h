// SHA-256 of byte ranges, fed in pieces.
#pragma once
#include "uefi/base.h"

constexpr UINTN SHA256_DIGEST_SIZE = 32;

struct SHA256_CONTEXT {
  UINT32 State[8];
  UINT64 Length;  // bytes hashed so far
  UINT8 Block[64];
  UINTN Filled;
};

VOID Sha256Init(SHA256_CONTEXT* Context);
VOID Sha256Update(SHA256_CONTEXT* Context, const VOID* Data, UINTN Size);
VOID Sha256Final(SHA256_CONTEXT* Context, UINT8 Digest[SHA256_DIGEST_SIZE]);
VOID Sha256(const VOID* Data, UINTN Size, UINT8 Digest[SHA256_DIGEST_SIZE]);
