// Base types of the UEFI environment: integer widths, strings, GUIDs, status codes,
// the calling convention and the small records that every table uses.
#pragma once
#include <stddef.h>
#include <stdint.h>

#if defined(VELK_PE_TARGET)
#define EFIAPI
#else
// UEFI calls on x86-64 use the Microsoft convention. A PE target has it by default; other targets
// would pass arguments in different registers, so a function called through a table needs this
// attribute.
#define EFIAPI __attribute__((ms_abi))
#endif

typedef uint8_t UINT8;
typedef int8_t INT8;
typedef uint16_t UINT16;
typedef int16_t INT16;
typedef uint32_t UINT32;
typedef int32_t INT32;
typedef uint64_t UINT64;
typedef int64_t INT64;
// Fixed at 64 bits rather than derived from the pointer size; the assertion below stops a build
// where the two differ.
typedef uint64_t UINTN;
typedef int64_t INTN;
// One byte in the tables. A C++ bool may hold only 0 or 1, so raw bytes of unknown value should be
// read as UINT8 and compared with 0.
typedef bool BOOLEAN;
typedef char CHAR8;
// A distinct 16-bit type whatever the width of wchar_t, and the one that u"..." literals have.
typedef char16_t CHAR16;
typedef void VOID;

static_assert(sizeof(UINTN) == sizeof(void*), "x86-64 only");

constexpr BOOLEAN TRUE = true;
constexpr BOOLEAN FALSE = false;

typedef UINTN EFI_STATUS;
// Handles and events are both plain VOID*, so the compiler does not notice when one is passed for
// the other.
typedef VOID* EFI_HANDLE;
typedef VOID* EFI_EVENT;
typedef UINTN EFI_TPL;
typedef UINT64 EFI_LBA;
typedef UINT64 EFI_PHYSICAL_ADDRESS;
typedef UINT64 EFI_VIRTUAL_ADDRESS;

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);

// Compares field by field, which, unlike a memory compare through casts, also works in constant
// expressions.
constexpr bool operator==(const EFI_GUID& a, const EFI_GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// ---- Status codes -------------------------------------------------------
constexpr EFI_STATUS EFI_ERROR_BIT = 0x8000000000000000ull;
// The top bit marks an error: EncodeError(14) gives 0x800000000000000E.
constexpr EFI_STATUS EncodeError(UINTN n) { return EFI_ERROR_BIT | n; }
constexpr EFI_STATUS EncodeWarning(UINTN n) { return n; }
// Tests the top bit alone, so warnings count as non-errors. Code that needs a complete result has
// to compare with EFI_SUCCESS instead.
constexpr bool EFI_ERROR(EFI_STATUS s) { return (s & EFI_ERROR_BIT) != 0; }

constexpr EFI_STATUS EFI_SUCCESS = 0;
constexpr EFI_STATUS EFI_LOAD_ERROR = EncodeError(1);
constexpr EFI_STATUS EFI_INVALID_PARAMETER = EncodeError(2);
constexpr EFI_STATUS EFI_UNSUPPORTED = EncodeError(3);
constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EncodeError(4);
constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EncodeError(5);
constexpr EFI_STATUS EFI_NOT_READY = EncodeError(6);
constexpr EFI_STATUS EFI_DEVICE_ERROR = EncodeError(7);
constexpr EFI_STATUS EFI_WRITE_PROTECTED = EncodeError(8);
constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EncodeError(9);
constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = EncodeError(10);
constexpr EFI_STATUS EFI_VOLUME_FULL = EncodeError(11);
constexpr EFI_STATUS EFI_NO_MEDIA = EncodeError(12);
constexpr EFI_STATUS EFI_MEDIA_CHANGED = EncodeError(13);
constexpr EFI_STATUS EFI_NOT_FOUND = EncodeError(14);
constexpr EFI_STATUS EFI_ACCESS_DENIED = EncodeError(15);
constexpr EFI_STATUS EFI_NO_RESPONSE = EncodeError(16);
constexpr EFI_STATUS EFI_NO_MAPPING = EncodeError(17);
constexpr EFI_STATUS EFI_TIMEOUT = EncodeError(18);
constexpr EFI_STATUS EFI_NOT_STARTED = EncodeError(19);
constexpr EFI_STATUS EFI_ALREADY_STARTED = EncodeError(20);
constexpr EFI_STATUS EFI_ABORTED = EncodeError(21);
constexpr EFI_STATUS EFI_ICMP_ERROR = EncodeError(22);
constexpr EFI_STATUS EFI_TFTP_ERROR = EncodeError(23);
constexpr EFI_STATUS EFI_PROTOCOL_ERROR = EncodeError(24);
constexpr EFI_STATUS EFI_INCOMPATIBLE_VERSION = EncodeError(25);
constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EncodeError(26);
constexpr EFI_STATUS EFI_CRC_ERROR = EncodeError(27);
constexpr EFI_STATUS EFI_END_OF_MEDIA = EncodeError(28);
// The numbering jumps from 28 to 31; take new values from the specification, not by counting on.
constexpr EFI_STATUS EFI_END_OF_FILE = EncodeError(31);
constexpr EFI_STATUS EFI_INVALID_LANGUAGE = EncodeError(32);
constexpr EFI_STATUS EFI_COMPROMISED_DATA = EncodeError(33);
constexpr EFI_STATUS EFI_IP_ADDRESS_CONFLICT = EncodeError(34);
constexpr EFI_STATUS EFI_HTTP_ERROR = EncodeError(35);

constexpr EFI_STATUS EFI_WARN_UNKNOWN_GLYPH = EncodeWarning(1);
constexpr EFI_STATUS EFI_WARN_DELETE_FAILURE = EncodeWarning(2);
constexpr EFI_STATUS EFI_WARN_WRITE_FAILURE = EncodeWarning(3);
// Warnings have their own numbering: this is warning 4, while the error EFI_BUFFER_TOO_SMALL is
// number 5 with the top bit set. The two do not compare equal.
constexpr EFI_STATUS EFI_WARN_BUFFER_TOO_SMALL = EncodeWarning(4);
constexpr EFI_STATUS EFI_WARN_STALE_DATA = EncodeWarning(5);
constexpr EFI_STATUS EFI_WARN_FILE_SYSTEM = EncodeWarning(6);
constexpr EFI_STATUS EFI_WARN_RESET_REQUIRED = EncodeWarning(7);

// ---- Task priority levels ----------------------------------------------
constexpr EFI_TPL TPL_APPLICATION = 4;
// Higher levels interrupt lower ones, so data shared with a notification function is guarded by
// raising to at least that function's level.
constexpr EFI_TPL TPL_CALLBACK = 8;
constexpr EFI_TPL TPL_NOTIFY = 16;
constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

// ---- Time ----------------------------------------------------------------
struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  // Fills offset 7 so that Nanosecond starts at 8; Pad2 likewise completes the 16 bytes.
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16);
// 2047 lies outside the valid offsets of -1440 to 1440 minutes, so it cannot be mistaken for a
// real time zone.
constexpr INT16 EFI_UNSPECIFIED_TIMEZONE = 0x07FF;
constexpr UINT8 EFI_TIME_ADJUST_DAYLIGHT = 0x01;
constexpr UINT8 EFI_TIME_IN_DAYLIGHT = 0x02;

struct EFI_TIME_CAPABILITIES {
  UINT32 Resolution;
  UINT32 Accuracy;
  BOOLEAN SetsToZero;
};

// ---- Lists ---------------------------------------------------------------
struct LIST_ENTRY {
  LIST_ENTRY* ForwardLink;
  LIST_ENTRY* BackLink;
};

// ---- Table header ------------------------------------------------------
struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  // Computed over HeaderSize bytes with this field taken as 0. Replacing a pointer in a table
  // therefore calls for a new checksum.
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

// ---- Network addresses -------------------------------------------------
struct EFI_IPv4_ADDRESS {
  UINT8 Addr[4];
};
struct EFI_IPv6_ADDRESS {
  UINT8 Addr[16];
};
struct EFI_MAC_ADDRESS {
  // Room for the longest hardware address; Ethernet uses the first 6 bytes. The length in use has
  // to come from elsewhere.
  UINT8 Addr[32];
};
// Does not record which family it holds, so the caller must know. An IPv4 address occupies the
// first 4 of the 16 bytes, and the UINT32 view gives the union 4-byte alignment.
union EFI_IP_ADDRESS {
  UINT32 Addr[4];
  EFI_IPv4_ADDRESS v4;
  EFI_IPv6_ADDRESS v6;
};
