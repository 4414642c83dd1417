// Messages to management-mode handlers. A message must live in memory the handlers accept:
// a driver borrows buffers from the ranges the communication region table lists, tagging
// each range it takes with its owner mark, and gives all of them back at once after the call.
#pragma once
#include "uefi/uefi.h"

// The owner mark of a driver: the first eight bytes of its GUID, little-endian.
UINT64 SmmOwnerMark(const EFI_GUID& Guid);

// Takes, at TPL_HIGH_LEVEL, the first conventional-memory range after the table's first one
// that holds Size bytes; marks it as Owner's and zeroes those bytes. EFI_INVALID_PARAMETER for
// Size 0, a Size beyond 32 bits (the range records it in 32 bits) or a NULL Buffer;
// EFI_OUT_OF_RESOURCES without a region table or a free range.
EFI_STATUS SmmBorrowBuffer(UINT64 Owner, UINTN Size, VOID** Buffer);

// Gives back every range tagged with Owner: conventional memory again, tag cleared, the
// borrowed bytes zeroed.
VOID SmmReleaseBuffers(UINT64 Owner);

// Communicate on EFI_MM_COMMUNICATION_PROTOCOL (located on first use and kept). CommSize may
// be NULL. EFI_NOT_FOUND when the protocol is absent: nothing is sent.
EFI_STATUS SmmCommunicate(VOID* CommBuffer, UINTN* CommSize);

// One message: borrows a buffer of header + MessageLength bytes, writes HeaderGuid,
// MessageLength and Data into it, sends it, copies the Data bytes of the answer back into
// Data and releases Owner's buffers. Returns the status of the borrow or of Communicate.
EFI_STATUS SmmSendMessage(UINT64 Owner, const EFI_GUID& HeaderGuid, VOID* Data, UINTN MessageLength);
