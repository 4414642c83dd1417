// Second-family test images: the bytes that give each image class, the places where the
// target device's ids are written, and signing with the private half of the driver's key.
#pragma once
#include <cstddef>
#include <vector>

#include "uefi/base.h"

using Image = std::vector<UINT8>;

// An image of `size` zero bytes with the ids in a table-method layout (step 22 or 26).
void PutIdsByTable(Image& image, size_t step, UINT16 vid, UINT16 pid, UINT16 bcd, size_t table = 0x40,
                   size_t descriptor = 0x200);
void PutLe16(Image& image, size_t at, UINT16 value);
// A class 'h' image (header 0x89 0x16) of 32 KiB.
Image ClassHImage(UINT16 vid, UINT16 pid, UINT16 bcd);
// A class 'j' image ("2630" marker, embedded USB 3 device descriptor at 4096) of 24 KiB.
Image ClassJImage(UINT16 vid, UINT16 pid, UINT16 bcd);
// A class 'n' image (0x95 0x27 at 256..257) of `size` bytes, the ids in an embedded USB 2
// device descriptor whose id words start at 0x20A; with a revision, "PRO" and the revision at
// 0x6000 and the dual-image markers "CY" at 0x100 (in place of 0x95 0x27) and "DZ" at 0x8100.
constexpr size_t CLASS_N_IDS_AT = 0x200 + 10;
Image ClassNImage(UINT16 vid, UINT16 pid, UINT16 bcd, size_t size = 32 * 1024, int revision = -1);
// Body followed by a signature trailer made with the private half of the driver's key;
// Positions gives the order in which the triples place the digest bytes (identity when empty).
Image SignImage(const Image& body, const std::vector<UINT8>& positions = {});
