// The "CameraInfo" record: reading, validity, the CRC, and writing or deleting it.
#pragma once
#include "velk/camera_fw.h"

// An entry is present when neither id is 0xFFFF.
BOOLEAN CameraEntryPresent(const CAMERA_ENTRY& Entry);
// The CRC32 of the 24 bytes with the CRC field taken as zero.
UINT32 CameraInfoCrc(const CAMERA_INFO& Info);
// 0xFF in the first byte, zero after it: a record that holds no cameras.
BOOLEAN CameraInfoIsEmptyPattern(const CAMERA_INFO& Info);
// A record with no cameras (all entry bytes 0xFF, CRC unset).
VOID CameraInfoClear(CAMERA_INFO* Info);

// Reads the 24-byte record; any other size or a read failure is an error.
EFI_STATUS CameraInfoRead(CAMERA_INFO* Info);
// Read and its stored CRC matches.
BOOLEAN CameraInfoValid();
// Sets the CRC and stores the record (non-volatile).
EFI_STATUS CameraInfoWrite(CAMERA_INFO* Info);
EFI_STATUS CameraInfoDelete();
