// File work on UEFI file-system volumes for the recovery: paths from manifests checked and
// turned into volume paths, directories made, files written and read whole, volumes
// emptied and trees copied, and the two recovery-copy volumes found.
#pragma once
#include "uefi/uefi.h"
#include "uefi/protocol/simple_file_system.h"

// A file-system handle that carries this protocol is never a recovery source or copy target.
constexpr EFI_GUID RECOVERY_EXCLUDED_VOLUME_GUID = {
    0xe03fcec9, 0xf871, 0x4cae, {0xbb, 0xc3, 0x34, 0x6e, 0xe3, 0x20, 0x79, 0xf0}};

// The firmware-image store that manifests may not touch and that emptying keeps.
constexpr CHAR16 RECOVERY_PROTECTED_PATH[] = u"efi/velk/devfw";
// A directory or file name is at most this many characters, a manifest path at most
// RECOVERY_MAX_PATH_LENGTH.
constexpr UINTN RECOVERY_MAX_COMPONENT_LENGTH = 99;
constexpr UINTN RECOVERY_MAX_PATH_LENGTH = 255;
// Emptying and copying go no deeper than this many directory levels, so that a volume
// built to be deep cannot exhaust the firmware's stack.
constexpr UINTN RECOVERY_MAX_TREE_DEPTH = 32;

// ---- Paths (volume_path.cpp) ----------------------------------------------------------
// TRUE when Path, with "\" read as "/", ASCII letters folded to lower case and leading
// separators skipped, equals Reference, lies below it, or is one of its leading parts;
// whole components only. Reference is lower case with "/" separators.
BOOLEAN RecoveryPathOverlaps(const CHAR16* Path, const CHAR16* Reference);
// A path from a manifest must stay inside the volume: EFI_SECURITY_VIOLATION unless it is
// one or more components separated by "/" or "\" (one leading separator allowed), none
// empty, ".", "..", ending in "." or " ", holding ":", a control character or a character
// beyond ASCII, or longer than RECOVERY_MAX_COMPONENT_LENGTH; nor may the whole path be
// longer than RECOVERY_MAX_PATH_LENGTH.
EFI_STATUS CheckRecoveryPath(const CHAR16* Path);
// *VolumePath: pool copy of Path with every "/" turned into "\" (no leading separator).
EFI_STATUS MakeVolumePath(const CHAR16* Path, CHAR16** VolumePath);

// ---- Files (volume_files.cpp) ---------------------------------------------------------
EFI_STATUS OpenVolumeRoot(EFI_HANDLE Volume, EFI_FILE_PROTOCOL** Root);
// Makes every directory of Path below Directory; the last component (the file) is not made.
EFI_STATUS CreateDirectories(const CHAR16* Path, EFI_FILE_PROTOCOL* Directory);
// Writes Size bytes as the whole content of Path (created when missing).
EFI_STATUS WriteVolumeFile(const VOID* Data, UINTN Size, EFI_HANDLE Volume, const CHAR16* Path);
EFI_STATUS WriteFileAt(EFI_FILE_PROTOCOL* Directory, const CHAR16* Path, const VOID* Data, UINTN Size);
// *Buffer (NULL on entry, else EFI_BAD_BUFFER_SIZE): pool copy of the file, *Size its
// bytes. Limit (0 = none): a larger file gives EFI_LOAD_ERROR.
EFI_STATUS ReadVolumeFile(EFI_HANDLE Volume, const CHAR16* Path, VOID** Buffer, UINTN* Size, UINT64 Limit);
EFI_STATUS ReadFileAt(EFI_FILE_PROTOCOL* Directory, const CHAR16* Path, VOID** Buffer, UINTN* Size, UINT64 Limit);
// The same into a buffer the caller keeps from file to file: *Buffer (pool, *Capacity bytes,
// NULL at first) is replaced by a larger one when the file does not fit; *Size is the file's.
EFI_STATUS ReadFileInto(EFI_FILE_PROTOCOL* Directory, const CHAR16* Path, VOID** Buffer, UINTN* Capacity, UINTN* Size,
                        UINT64 Limit);
// Deletes every entry below Directory (whose path is ParentPath, "" for a root) except
// those matching one of the Keep paths (RecoveryPathOverlaps); kept directories are still
// emptied of what does not match. Best effort; levels below RECOVERY_MAX_TREE_DEPTH stay.
EFI_STATUS EmptyDirectory(EFI_FILE_PROTOCOL* Directory, const CHAR16* ParentPath, const CHAR16* const* Keep,
                          UINTN KeepCount);
// Copies every file and directory below Source into Target, RECOVERY_MAX_TREE_DEPTH levels
// deep; single failures are skipped. The result is that of reading the directories.
EFI_STATUS CopyTree(EFI_FILE_PROTOCOL* Source, EFI_FILE_PROTOCOL* Target);

// ---- Recovery-copy volumes (volume_find.cpp) ------------------------------------------
BOOLEAN IsExcludedRecoveryVolume(EFI_HANDLE Handle);
// The first file system, in handle order and not excluded, labelled exactly "RK_AED".
EFI_STATUS FindLocalRecoveryVolume(EFI_HANDLE* Volume);
// The first file system, not excluded, on the embedded OS recovery device.
EFI_STATUS FindEmbeddedDeviceVolume(EFI_HANDLE* Volume);
