#include "tests/camera_fw/sunplus/image.h"

#include <cstring>

#include "camera_fw/sunplus/image_trailer.h"
#include "platform/host/usb/sunplus_controller.h"

void PutLe16(Image& image, size_t at, UINT16 value) {
  image[at] = static_cast<UINT8>(value);
  image[at + 1] = static_cast<UINT8>(value >> 8);
}

void PutIdsByTable(Image& image, size_t step, UINT16 vid, UINT16 pid, UINT16 bcd, size_t table, size_t descriptor) {
  host::PutSunplusIdsByTable(image, step, vid, pid, bcd, table, descriptor);
}

Image ClassHImage(UINT16 vid, UINT16 pid, UINT16 bcd) { return host::MakeSunplusImage(vid, pid, bcd); }

Image ClassJImage(UINT16 vid, UINT16 pid, UINT16 bcd) {
  Image image(24 * 1024, 0);
  for (size_t i = 16; i < image.size(); ++i) image[i] = static_cast<UINT8>(i * 13 + 1);
  std::memcpy(&image[0], "\x89\x10\x00\x00", 4);
  std::memcpy(&image[11], "2630", 4);
  const UINT8 descriptor[8] = {0x12, 0x01, 0x00, 0x03, 0xEF, 0x02, 0x01, 0x09};
  std::memcpy(&image[4096], descriptor, sizeof(descriptor));
  PutLe16(image, 4096 + 8, vid);
  PutLe16(image, 4096 + 10, pid);
  PutLe16(image, 4096 + 12, bcd);
  return image;
}

Image ClassNImage(UINT16 vid, UINT16 pid, UINT16 bcd, size_t size, int revision) {
  Image image(size, 0);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<UINT8>(i * 5 + 9);
  image[256] = 0x95;
  image[257] = 0x27;
  const UINT8 usb2[8] = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40};
  std::memcpy(&image[CLASS_N_IDS_AT - 8], usb2, sizeof(usb2));
  PutLe16(image, CLASS_N_IDS_AT, vid);
  PutLe16(image, CLASS_N_IDS_AT + 2, pid);
  PutLe16(image, CLASS_N_IDS_AT + 4, bcd);
  if (revision >= 0) {
    std::memcpy(&image[0x100], "CY", 2);  // by the image a class 'k' one, found by the same descriptor
    std::memcpy(&image[0x6000], "PRO", 3);
    image[0x6003] = static_cast<UINT8>(revision);
    std::memcpy(&image[0x8100], "DZ", 2);
  }
  return image;
}

Image SignImage(const Image& body, const std::vector<UINT8>& positions) {
  static const UINT8 kPrivateExponent[32] = {0xae, 0x85, 0xd4, 0xa3, 0x72, 0x42, 0xf5, 0x22, 0x59, 0xea, 0x30,
                                             0x60, 0xea, 0xad, 0xd2, 0xe7, 0xad, 0xa0, 0x19, 0xee, 0x46, 0x15,
                                             0x6e, 0x32, 0x7b, 0xf1, 0x23, 0xf8, 0x0e, 0x35, 0x4b, 0xa1};
  UINT8 digest[32];
  SunplusBodyDigest(ByteSpan(body.data(), body.size()), digest);
  std::vector<UINT8> decoded(150, 0x33);
  for (size_t t = 0; t < 32; ++t) {
    const UINT8 position = positions.empty() ? static_cast<UINT8>(t) : positions[t];
    decoded[1 + 3 * t] = digest[position < 32 ? position : 0];
    decoded[2 + 3 * t] = position;
    decoded[3 + 3 * t] = 0xA5;
  }
  Image signed_ = body;
  for (size_t block = 0; block < 5; ++block) {
    UINT8 plain[32] = {0x00, 0x01};
    std::memcpy(plain + 2, &decoded[30 * block], 30);
    UINT8 cipher[32];
    Rsa256ModExp(plain, kPrivateExponent, SUNPLUS_TRAILER_MODULUS, cipher);
    signed_.insert(signed_.end(), cipher, cipher + 32);
  }
  return signed_;
}
