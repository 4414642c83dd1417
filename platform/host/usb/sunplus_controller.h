// A second-family camera controller: identification and SPI-engine registers, an SPI
// flash, and the extension-unit controls that reach them (register, flash, erase, memory).
// A banked controller keeps "SBNK", two bank versions (UINT16), two bank offsets and the bank
// size (UINT32) at the start of its flash; a write into a bank is announced with its digest,
// framed by the handshake register 0x6000 (1, then 0) and accepted when the bank's contents,
// rounded up to whole kilobytes, match the digest: that bank then becomes the newer one.
#pragma once
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/host/usb/usb_device.h"

namespace host {

// The extension unit's GUID in this family's configuration descriptor.
constexpr EFI_GUID SUNPLUS_UNIT_GUID = {0x28F03370, 0x6311, 0x4A2E, {0xBA, 0x2C, 0x68, 0x90, 0xEB, 0x33, 0x40, 0x16}};

struct SunplusControllerConfig {
  UINT16 idVendor = 0x1BCF;
  UINT16 idProduct = 0x2C99;
  UINT16 bcdDevice = 0x0100;
  UsbPosition position;
  UINT16 unitAddress = 0x0300;  // wIndex the extension unit answers at (unit 3 or 4)
  size_t flashSize = 128 * 1024;
  std::array<UINT8, 3> jedecId = {0xEF, 0x40, 0x14};
  UINT16 chunkSize = 256;
  std::map<UINT16, UINT8> registers;               // power-on values (identification, protection)
  std::map<UINT32, std::array<UINT8, 4>> memory;   // device memory the memory-read control returns
  // Flash offset of the idVendor, idProduct and bcdDevice words of the firmware: after
  // re-enumeration the descriptor shows what the flash holds there.
  std::optional<size_t> idWordsAt;
  // Or: the firmware's header names them through its table, as the table method of the
  // image classes reads it (big-endian table offset at bytes 4..5, the descriptor offset at
  // table + step, the words from descriptor + 10).
  std::optional<size_t> idTableStep;
  std::vector<UINT8> firmware;  // initial flash contents (rest 0xFF)
};

// A firmware image of the controller kind the platform description builds (chip id 0x80):
// 32 KiB, header 0x89 0x16, the ids through the table with step 22 (descriptor at 0x200).
constexpr UINT8 SUNPLUS_DESCRIBED_CHIP_ID = 0x80;
constexpr size_t SUNPLUS_DESCRIBED_TABLE_STEP = 22;
std::vector<UINT8> MakeSunplusImage(UINT16 idVendor, UINT16 idProduct, UINT16 bcdDevice);
// Writes the ids the table way: the big-endian table offset at 4, at table + step the
// big-endian offset of a descriptor whose bytes 10, 12 and 14 hold them (little-endian).
void PutSunplusIdsByTable(std::vector<UINT8>& image, size_t step, UINT16 idVendor, UINT16 idProduct,
                          UINT16 bcdDevice, size_t table, size_t descriptor);

class SunplusController : public UsbDevice {
 public:
  explicit SunplusController(const SunplusControllerConfig& config);

  std::vector<UINT8>& Flash() { return flash_; }
  UINT8 Register(UINT16 address) const;
  void SetRegister(UINT16 address, UINT8 value) { registers_[address] = value; }
  // The device comes back from a reset: its descriptor follows the firmware in flash.
  void Reenumerate() override;
  std::vector<UINT8>* FirmwareFlash() override { return &flash_; }

  // Observations for tests.
  bool programMode = false;
  unsigned sectorErases = 0;
  unsigned flashWrites = 0;
  std::array<UINT8, 13> spiSetup{};
  std::vector<std::vector<UINT8>> spiCommands;  // every command the SPI engine ran
  // Fault: a flash write covering this offset stores that byte inverted.
  std::optional<size_t> corruptWriteAt;
  unsigned commits = 0;          // banked writes the device accepted
  unsigned rejectedCommits = 0;  // banked writes whose digest did not match

  EFI_STATUS ClassRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length) override;

 private:
  std::optional<UINT16> ControlLength(UINT8 selector) const;
  EFI_STATUS SetCurrent(UINT8 selector, const UINT8* data, size_t length);
  EFI_STATUS GetCurrent(UINT8 selector, UINT8* data, size_t length);
  UINT8 ReadRegister(UINT16 address);
  void WriteRegister(UINT16 address, UINT8 value);
  void RunSpiCommand();
  void Commit();

  SunplusControllerConfig config_;
  std::vector<UINT8> flash_;
  std::map<UINT16, UINT8> registers_;
  UINT16 registerAddress_ = 0;
  UINT32 flashAddress_ = 0;
  UINT32 memoryAddress_ = 0;
  UINT8 spiIndex_ = 0;
  std::vector<UINT8> spiOut_;
  std::deque<UINT8> spiIn_;
  bool writeEnabled_ = false;
  // A banked write between the handshake's 1 and 0: the announced digest and what was written.
  std::array<UINT8, 32> digest_{};
  bool armed_ = false;
  size_t writtenFrom_ = 0;
  size_t writtenTo_ = 0;
};

}  // namespace host
