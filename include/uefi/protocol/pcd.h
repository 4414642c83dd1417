// Platform configuration database access: the PI EFI_PCD_PROTOCOL (token-space forms,
// no This argument) and the older token-number PCD_PROTOCOL that firmware also
// publishes for the default token space.
#pragma once
#include "uefi/base.h"

// ---- PI EFI_PCD_PROTOCOL ------------------------------------------------------------
constexpr EFI_GUID EFI_PCD_PROTOCOL_GUID = {
    0x13a3f0f6, 0x264a, 0x3ef0, {0xf2, 0xe0, 0xde, 0xc5, 0x12, 0x34, 0x2f, 0x34}};

// TokenData points to the value and TokenDataSize gives its length in bytes, so one callback type
// can serve tokens of every width. There is no status to return, so a callback cannot report a
// refusal to the code that set the token.
typedef VOID(EFIAPI* EFI_PCD_PROTOCOL_CALLBACK)(const EFI_GUID* Guid, UINTN CallBackToken, VOID* TokenData,
                                                UINTN TokenDataSize);

// Returns nothing, so a caller gets no sign of whether SkuId was accepted.
typedef VOID(EFIAPI* EFI_PCD_PROTOCOL_SET_SKU)(UINTN SkuId);
// The getters return the value itself with no room for a status, so an unknown token cannot be
// told from a real value. Callers must pick the getter that matches the width of the token and
// pass a pair of Guid and TokenNumber that exists.
typedef UINT8(EFIAPI* EFI_PCD_PROTOCOL_GET_8)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINT16(EFIAPI* EFI_PCD_PROTOCOL_GET_16)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINT32(EFIAPI* EFI_PCD_PROTOCOL_GET_32)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINT64(EFIAPI* EFI_PCD_PROTOCOL_GET_64)(const EFI_GUID* Guid, UINTN TokenNumber);
// The result carries no length; ask GetSize with the same Guid and TokenNumber before reading
// through it.
typedef VOID*(EFIAPI* EFI_PCD_PROTOCOL_GET_POINTER)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef BOOLEAN(EFIAPI* EFI_PCD_PROTOCOL_GET_BOOLEAN)(const EFI_GUID* Guid, UINTN TokenNumber);
// The size is in bytes, so a 32-bit token gives 4.
typedef UINTN(EFIAPI* EFI_PCD_PROTOCOL_GET_SIZE)(const EFI_GUID* Guid, UINTN TokenNumber);
// Unlike the getters, the setters return a status, because the database can refuse a write, for
// example when the token is not found or its size does not match. Check it before relying on the
// new value.
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_SET_8)(const EFI_GUID* Guid, UINTN TokenNumber, UINT8 Value);
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_SET_16)(const EFI_GUID* Guid, UINTN TokenNumber, UINT16 Value);
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_SET_32)(const EFI_GUID* Guid, UINTN TokenNumber, UINT32 Value);
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_SET_64)(const EFI_GUID* Guid, UINTN TokenNumber, UINT64 Value);
// SizeOfValue is a pointer because it works both ways: on entry it holds the byte count in Buffer,
// and when that is more than the token can hold, the call fails and the largest allowed size is
// written back. Pass a variable that may be overwritten, not a shared constant.
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_SET_POINTER)(const EFI_GUID* Guid, UINTN TokenNumber,
                                                         UINTN* SizeOfValue, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_SET_BOOLEAN)(const EFI_GUID* Guid, UINTN TokenNumber, BOOLEAN Value);
// Ties the function to one token, named by Guid and CallBackToken; watching several tokens takes
// one call for each.
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_CALLBACK_ON_SET)(const EFI_GUID* Guid, UINTN CallBackToken,
                                                             EFI_PCD_PROTOCOL_CALLBACK CallBackFunction);
// Takes the same three values as the registration, since no handle is given out: a caller has to
// keep the function pointer and the token pair to be able to cancel.
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_CANCEL_CALLBACK)(const EFI_GUID* Guid, UINTN CallBackToken,
                                                             EFI_PCD_PROTOCOL_CALLBACK CallBackFunction);
// *TokenNumber 0 starts a walk of Guid's token space; 0 comes back after the last token.
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_GET_NEXT_TOKEN)(const EFI_GUID* Guid, UINTN* TokenNumber);
// The double pointer lets the service replace the caller's GUID pointer with that of the next
// token space. Start with *Guid NULL and pass each result back in; the GUID itself is const and is
// not the caller's to change.
typedef EFI_STATUS(EFIAPI* EFI_PCD_PROTOCOL_GET_NEXT_TOKEN_SPACE)(const EFI_GUID** Guid);

// A table of function pointers shared with the firmware, so the order of the members is the binary
// interface: moving or inserting one makes later calls land in the wrong function. Set8 sits in
// slot 8, at byte 64.
struct EFI_PCD_PROTOCOL {
  EFI_PCD_PROTOCOL_SET_SKU SetSku;
  EFI_PCD_PROTOCOL_GET_8 Get8;
  EFI_PCD_PROTOCOL_GET_16 Get16;
  EFI_PCD_PROTOCOL_GET_32 Get32;
  EFI_PCD_PROTOCOL_GET_64 Get64;
  EFI_PCD_PROTOCOL_GET_POINTER GetPtr;
  EFI_PCD_PROTOCOL_GET_BOOLEAN GetBool;
  EFI_PCD_PROTOCOL_GET_SIZE GetSize;
  EFI_PCD_PROTOCOL_SET_8 Set8;
  EFI_PCD_PROTOCOL_SET_16 Set16;
  EFI_PCD_PROTOCOL_SET_32 Set32;
  EFI_PCD_PROTOCOL_SET_64 Set64;
  EFI_PCD_PROTOCOL_SET_POINTER SetPtr;
  EFI_PCD_PROTOCOL_SET_BOOLEAN SetBool;
  EFI_PCD_PROTOCOL_CALLBACK_ON_SET CallbackOnSet;
  EFI_PCD_PROTOCOL_CANCEL_CALLBACK CancelCallback;
  EFI_PCD_PROTOCOL_GET_NEXT_TOKEN GetNextToken;
  EFI_PCD_PROTOCOL_GET_NEXT_TOKEN_SPACE GetNextTokenSpace;
};
// One SetSku, seven getters, six setters, two callback calls and two walkers make 18 pointers, 144
// bytes. The check also fails on a target whose pointers are not 8 bytes wide.
static_assert(sizeof(EFI_PCD_PROTOCOL) == 18 * 8);

// ---- Token-number PCD_PROTOCOL ------------------------------------------------------
// Plain calls address the default token space by token number; the Ex calls name the
// token space.
constexpr EFI_GUID PCD_PROTOCOL_GUID = {
    0x11b34006, 0xd85b, 0x4d0a, {0xa2, 0x90, 0xd5, 0xa5, 0x71, 0x31, 0x0e, 0xf7}};

// Has the same signature as EFI_PCD_PROTOCOL_CALLBACK, and a typedef makes no new type, so the
// compiler accepts either one in place of the other.
typedef VOID(EFIAPI* PCD_PROTOCOL_CALLBACK)(const EFI_GUID* CallBackGuid, UINTN CallBackToken, VOID* TokenData,
                                            UINTN TokenDataSize);

typedef VOID(EFIAPI* PCD_PROTOCOL_SET_SKU)(UINTN SkuId);
// With no Guid parameter, the token number is the first argument here, whereas
// EFI_PCD_PROTOCOL_GET_8 expects the GUID pointer first.
typedef UINT8(EFIAPI* PCD_PROTOCOL_GET8)(UINTN TokenNumber);
typedef UINT16(EFIAPI* PCD_PROTOCOL_GET16)(UINTN TokenNumber);
typedef UINT32(EFIAPI* PCD_PROTOCOL_GET32)(UINTN TokenNumber);
typedef UINT64(EFIAPI* PCD_PROTOCOL_GET64)(UINTN TokenNumber);
typedef VOID*(EFIAPI* PCD_PROTOCOL_GET_POINTER)(UINTN TokenNumber);
typedef BOOLEAN(EFIAPI* PCD_PROTOCOL_GET_BOOLEAN)(UINTN TokenNumber);
typedef UINTN(EFIAPI* PCD_PROTOCOL_GET_SIZE)(UINTN TokenNumber);
// The Ex getters have the same signatures as the getters of EFI_PCD_PROTOCOL, but they sit in
// other slots of their table.
typedef UINT8(EFIAPI* PCD_PROTOCOL_GET_EX_8)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINT16(EFIAPI* PCD_PROTOCOL_GET_EX_16)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINT32(EFIAPI* PCD_PROTOCOL_GET_EX_32)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINT64(EFIAPI* PCD_PROTOCOL_GET_EX_64)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef VOID*(EFIAPI* PCD_PROTOCOL_GET_EX_POINTER)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef BOOLEAN(EFIAPI* PCD_PROTOCOL_GET_EX_BOOLEAN)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef UINTN(EFIAPI* PCD_PROTOCOL_GET_EX_SIZE)(const EFI_GUID* Guid, UINTN TokenNumber);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET8)(UINTN TokenNumber, UINT8 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET16)(UINTN TokenNumber, UINT16 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET32)(UINTN TokenNumber, UINT32 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET64)(UINTN TokenNumber, UINT64 Value);
// SizeOfBuffer is read as the byte count of Buffer and can be overwritten with the maximum size
// when the value is too large.
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_POINTER)(UINTN TokenNumber, UINTN* SizeOfBuffer, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_BOOLEAN)(UINTN TokenNumber, BOOLEAN Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_EX_8)(const EFI_GUID* Guid, UINTN TokenNumber, UINT8 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_EX_16)(const EFI_GUID* Guid, UINTN TokenNumber, UINT16 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_EX_32)(const EFI_GUID* Guid, UINTN TokenNumber, UINT32 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_EX_64)(const EFI_GUID* Guid, UINTN TokenNumber, UINT64 Value);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_EX_POINTER)(const EFI_GUID* Guid, UINTN TokenNumber,
                                                        UINTN* SizeOfBuffer, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_SET_EX_BOOLEAN)(const EFI_GUID* Guid, UINTN TokenNumber, BOOLEAN Value);
// Registration has no form without a Guid parameter, so it differs from the plain getters and
// setters, which take the token number alone.
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_CALLBACK_ONSET)(const EFI_GUID* Guid, UINTN TokenNumber,
                                                        PCD_PROTOCOL_CALLBACK CallBackFunction);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_CANCEL_CALLBACK)(const EFI_GUID* Guid, UINTN TokenNumber,
                                                         PCD_PROTOCOL_CALLBACK CallBackFunction);
// TokenNumber is both input and output: each call replaces it with the next token of the space, so
// the walk feeds the result back in.
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_GET_NEXT_TOKEN)(const EFI_GUID* Guid, UINTN* TokenNumber);
typedef EFI_STATUS(EFIAPI* PCD_PROTOCOL_GET_NEXT_TOKENSPACE)(const EFI_GUID** Guid);

// Not interchangeable with EFI_PCD_PROTOCOL, although both begin with SetSku and the getters: Get8
// is at byte 8 in both tables but takes different arguments. The GUID used to locate the interface
// must therefore match the struct it is cast to.
struct PCD_PROTOCOL {
  PCD_PROTOCOL_SET_SKU SetSku;

  PCD_PROTOCOL_GET8 Get8;
  PCD_PROTOCOL_GET16 Get16;
  PCD_PROTOCOL_GET32 Get32;
  PCD_PROTOCOL_GET64 Get64;
  PCD_PROTOCOL_GET_POINTER GetPtr;
  PCD_PROTOCOL_GET_BOOLEAN GetBool;
  PCD_PROTOCOL_GET_SIZE GetSize;

  // The Ex getters start at slot 8, byte 64, where EFI_PCD_PROTOCOL has Set8.
  PCD_PROTOCOL_GET_EX_8 Get8Ex;
  PCD_PROTOCOL_GET_EX_16 Get16Ex;
  PCD_PROTOCOL_GET_EX_32 Get32Ex;
  PCD_PROTOCOL_GET_EX_64 Get64Ex;
  PCD_PROTOCOL_GET_EX_POINTER GetPtrEx;
  PCD_PROTOCOL_GET_EX_BOOLEAN GetBoolEx;
  PCD_PROTOCOL_GET_EX_SIZE GetSizeEx;

  PCD_PROTOCOL_SET8 Set8;
  PCD_PROTOCOL_SET16 Set16;
  PCD_PROTOCOL_SET32 Set32;
  PCD_PROTOCOL_SET64 Set64;
  PCD_PROTOCOL_SET_POINTER SetPtr;
  PCD_PROTOCOL_SET_BOOLEAN SetBool;

  // Slots 21 to 26. These follow the plain setters one for one, except that each takes a Guid
  // first.
  PCD_PROTOCOL_SET_EX_8 Set8Ex;
  PCD_PROTOCOL_SET_EX_16 Set16Ex;
  PCD_PROTOCOL_SET_EX_32 Set32Ex;
  PCD_PROTOCOL_SET_EX_64 Set64Ex;
  PCD_PROTOCOL_SET_EX_POINTER SetPtrEx;
  PCD_PROTOCOL_SET_EX_BOOLEAN SetBoolEx;

  PCD_PROTOCOL_CALLBACK_ONSET CallbackOnSet;
  PCD_PROTOCOL_CANCEL_CALLBACK CancelCallback;
  PCD_PROTOCOL_GET_NEXT_TOKEN GetNextToken;
  PCD_PROTOCOL_GET_NEXT_TOKENSPACE GetNextTokenSpace;
};
// 1 + 7 + 7 + 6 + 6 + 4 gives 31 pointers, 248 bytes; a dropped or doubled member breaks the build
// here. Two members swapped would still pass.
static_assert(sizeof(PCD_PROTOCOL) == 31 * 8);
