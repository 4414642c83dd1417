// A second-family camera controller: identification and SPI-engine registers, an SPI
// flash, and the extension-unit controls that reach them (register, flash, erase, memory).
// A banked controller keeps "SBNK", two bank versions (UINT16), two bank offsets and the bank
// size (UINT32) at the start of its flash; a write into a bank is announced with its digest,
// framed by the handshake register 0x6000 (1, then 0) and accepted when the bank's contents,
// rounded up to whole kilobytes, match the digest: that bank then becomes the newer one.
//
// The flash behaves as an SPI NOR part: its capacity is what the third JEDEC ID byte names
// (2^n bytes), programming only clears bits (a sector erase sets them again), and while a
// block-protect bit of its status register is set, erases and programs leave the array as
// it is. The status register is written through the SPI engine after a write enable; the
// latch clears after that write, and the engine stays busy for the write time. Erases and
// programs through the extension unit keep it busy too (bit 7 of 0x2C25); a flash request
// that arrives meanwhile stalls.
// A dual-image controller (register 0x20D9 bit 7) keeps two banks, one in each half of the
// flash; it runs the bank whose image ("PRO" and its revision at 0x6000..0x6003) is newer,
// bank 0 on a tie, and its memory at 0x806000 shows that image's revision and "ORP".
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
  std::array<UINT8, 3> jedecId = {0xEF, 0x40, 0x11};  // 128 KiB
  UINT16 flashStatus = 0;               // status register at power-on (block-protect bits 2..4)
  UINT32 statusWriteUs = 15000;         // how long the engine is busy with a status write
  UINT32 sectorEraseUs = 45000;         // ... with a sector erase
  UINT32 chunkProgramUs = 700;          // ... programming one flash data chunk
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
  // Writing 0x5A to the mode register makes the device re-enumerate (unless register 0x20DC
  // is 1 and bits 1..0 of 0x20DD are not 3): it comes back on a new handle, with these ids
  // when set (its loader), else with its own.
  std::optional<std::pair<UINT16, UINT16>> reenumerateAs;
  std::optional<UINT8> reenumerateOnPort;  // and on this root port (another device path) when set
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
  UINT16 FlashStatus() const { return status_; }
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
  std::vector<std::pair<UINT32, std::vector<UINT8>>> flashWriteLog;  // (address, data) of every flash write
  unsigned reenumerations = 0;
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
  bool Protected() const { return (status_ & 0x1C) != 0; }
  bool SpiBusy() const;
  std::array<UINT8, 4> RunningBankMemory() const;
  void SwitchMode();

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
  UINT16 status_ = 0;
  UINT64 busyUntil_ = 0;  // virtual time the engine's current command ends
  // A banked write between the handshake's 1 and 0: the announced digest and what was written.
  std::array<UINT8, 32> digest_{};
  bool armed_ = false;
  size_t writtenFrom_ = 0;
  size_t writtenTo_ = 0;
};

}  // namespace host
