// EFI_SIMPLE_FILE_SYSTEM_PROTOCOL and EFI_FILE_PROTOCOL, with the information records
// GetInfo/SetInfo exchange.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = {
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
constexpr EFI_GUID EFI_FILE_INFO_ID = {
    0x09576e92, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
constexpr EFI_GUID EFI_FILE_SYSTEM_INFO_ID = {
    0x09576e93, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
constexpr EFI_GUID EFI_FILE_SYSTEM_VOLUME_LABEL_ID = {
    0xdb47d7d3, 0xfe81, 0x11d3, {0x9a, 0x35, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};

constexpr UINT64 EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION = 0x00010000;
constexpr UINT64 EFI_FILE_PROTOCOL_REVISION = 0x00010000;
constexpr UINT64 EFI_FILE_PROTOCOL_REVISION2 = 0x00020000;

// Open modes
constexpr UINT64 EFI_FILE_MODE_READ = 0x0000000000000001ull;
constexpr UINT64 EFI_FILE_MODE_WRITE = 0x0000000000000002ull;
constexpr UINT64 EFI_FILE_MODE_CREATE = 0x8000000000000000ull;

// File attributes
constexpr UINT64 EFI_FILE_READ_ONLY = 0x01;
constexpr UINT64 EFI_FILE_HIDDEN = 0x02;
constexpr UINT64 EFI_FILE_SYSTEM = 0x04;
constexpr UINT64 EFI_FILE_RESERVED = 0x08;
constexpr UINT64 EFI_FILE_DIRECTORY = 0x10;
constexpr UINT64 EFI_FILE_ARCHIVE = 0x20;
constexpr UINT64 EFI_FILE_VALID_ATTR = 0x37;

// SetPosition to this value moves to the end of the file.
constexpr UINT64 EFI_FILE_POSITION_END = 0xFFFFFFFFFFFFFFFFull;

struct EFI_FILE_INFO {
  UINT64 Size;  // of the whole record, name and terminator included
  UINT64 FileSize;
  UINT64 PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  UINT64 Attribute;
  CHAR16 FileName[1];  // NUL-terminated
};
constexpr UINTN SIZE_OF_EFI_FILE_INFO = 80;
static_assert(offsetof(EFI_FILE_INFO, FileName) == SIZE_OF_EFI_FILE_INFO);

struct EFI_FILE_SYSTEM_INFO {
  UINT64 Size;
  BOOLEAN ReadOnly;
  UINT64 VolumeSize;
  UINT64 FreeSpace;
  UINT32 BlockSize;
  CHAR16 VolumeLabel[1];  // NUL-terminated
};
constexpr UINTN SIZE_OF_EFI_FILE_SYSTEM_INFO = 36;
static_assert(offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel) == SIZE_OF_EFI_FILE_SYSTEM_INFO);

struct EFI_FILE_SYSTEM_VOLUME_LABEL {
  CHAR16 VolumeLabel[1];  // NUL-terminated
};

struct EFI_FILE_IO_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  UINTN BufferSize;
  VOID* Buffer;
};

struct EFI_FILE_PROTOCOL;

typedef EFI_STATUS(EFIAPI* EFI_FILE_OPEN)(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle,
                                          const CHAR16* FileName, UINT64 OpenMode, UINT64 Attributes);
typedef EFI_STATUS(EFIAPI* EFI_FILE_CLOSE)(EFI_FILE_PROTOCOL* This);
// Closes the handle in any case; EFI_WARN_DELETE_FAILURE when the file stayed.
typedef EFI_STATUS(EFIAPI* EFI_FILE_DELETE)(EFI_FILE_PROTOCOL* This);
typedef EFI_STATUS(EFIAPI* EFI_FILE_READ)(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* EFI_FILE_WRITE)(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* EFI_FILE_GET_POSITION)(EFI_FILE_PROTOCOL* This, UINT64* Position);
typedef EFI_STATUS(EFIAPI* EFI_FILE_SET_POSITION)(EFI_FILE_PROTOCOL* This, UINT64 Position);
typedef EFI_STATUS(EFIAPI* EFI_FILE_GET_INFO)(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                                              UINTN* BufferSize, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* EFI_FILE_SET_INFO)(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                                              UINTN BufferSize, VOID* Buffer);
typedef EFI_STATUS(EFIAPI* EFI_FILE_FLUSH)(EFI_FILE_PROTOCOL* This);
typedef EFI_STATUS(EFIAPI* EFI_FILE_OPEN_EX)(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle,
                                             const CHAR16* FileName, UINT64 OpenMode, UINT64 Attributes,
                                             EFI_FILE_IO_TOKEN* Token);
typedef EFI_STATUS(EFIAPI* EFI_FILE_READ_EX)(EFI_FILE_PROTOCOL* This, EFI_FILE_IO_TOKEN* Token);
typedef EFI_STATUS(EFIAPI* EFI_FILE_WRITE_EX)(EFI_FILE_PROTOCOL* This, EFI_FILE_IO_TOKEN* Token);
typedef EFI_STATUS(EFIAPI* EFI_FILE_FLUSH_EX)(EFI_FILE_PROTOCOL* This, EFI_FILE_IO_TOKEN* Token);

struct EFI_FILE_PROTOCOL {
  UINT64 Revision;
  EFI_FILE_OPEN Open;
  EFI_FILE_CLOSE Close;
  EFI_FILE_DELETE Delete;
  EFI_FILE_READ Read;
  EFI_FILE_WRITE Write;
  EFI_FILE_GET_POSITION GetPosition;
  EFI_FILE_SET_POSITION SetPosition;
  EFI_FILE_GET_INFO GetInfo;
  EFI_FILE_SET_INFO SetInfo;
  EFI_FILE_FLUSH Flush;
  // Revision 2 and later
  EFI_FILE_OPEN_EX OpenEx;
  EFI_FILE_READ_EX ReadEx;
  EFI_FILE_WRITE_EX WriteEx;
  EFI_FILE_FLUSH_EX FlushEx;
};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This,
                                                                       EFI_FILE_PROTOCOL** Root);
struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  UINT64 Revision;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_OPEN_VOLUME OpenVolume;
};
