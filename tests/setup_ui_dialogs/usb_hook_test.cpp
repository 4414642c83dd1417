// The fast-boot USB hook of the dialogs: under the fast-boot path the USB host controllers
// are connected once per boot, found by their PCI class; a full-boot marker or a clear
// CMOS flag keeps them alone. The platform models installed here stay for the program.
#include <cstring>
#include <vector>

#include "dialog_test_env.h"
#include "lib/globals.h"
#include "platform/host/components/extended_cmos_model.h"
#include "platform/host/components/pcd_service.h"
#include "platform/host/cpu/cpu_model.h"
#include "setup_ui/core/protocol_tables.h"
#include "uefi/protocol/pci_io.h"
#include "velk/fast_boot.h"

namespace dialogtest {
namespace {

// Drives ShowPage of the dialog protocol with ConnectController swapped for a recorder, then
// judges the USB hook by the recorded handles and a boolean PCD. SetUp installs the host models
// and two fake PCI functions on its first run. Before each test it also clears the PCD, sets the
// CMOS byte to 1 and empties the record, and TearDown puts the saved ConnectController back.
constexpr UINTN kUsbConnectedPcd = 454;

// A PCI function that answers its class code.
struct FakePci {
  // Must stay the first member, because ReadConfig casts the protocol pointer it receives back to
  // the whole FakePci.
  EFI_PCI_IO_PROTOCOL protocol;
  UINT8 classCode[3];
};

EFI_STATUS EFIAPI ReadConfig(EFI_PCI_IO_PROTOCOL* This, EFI_PCI_IO_PROTOCOL_WIDTH, UINT32 Offset, UINTN Count,
                             VOID* Buffer) {
  auto* pci = reinterpret_cast<FakePci*>(This);
  // Three bytes at offset 9 are the class code in PCI configuration space; a read of another
  // offset or count fails.
  if (Offset != 9 || Count != 3) return EFI_UNSUPPORTED;
  std::memcpy(Buffer, pci->classCode, 3);
  return EFI_SUCCESS;
}

std::vector<EFI_HANDLE> gConnected;
EFI_CONNECT_CONTROLLER gRealConnect = nullptr;
EFI_STATUS EFIAPI RecordConnect(EFI_HANDLE Controller, EFI_HANDLE*, EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN Recursive) {
  // A connect that is not recursive still succeeds but leaves no record, so the size checks do not
  // count it.
  if (Recursive) gConnected.push_back(Controller);
  return EFI_SUCCESS;
}

class UsbHookTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    static bool installed = false;
    if (!installed) {
      installed = true;
      host::InstallCpuAccess(*Env().platform);
      cmos_ = &host::InstallExtendedCmos(*Env().platform, {});
      pcds_ = &host::InstallPcdService(*Env().platform);
      for (FakePci* pci : {&usb_, &network_}) {
        pci->protocol.Pci.Read = ReadConfig;
        // The null entry asks for a new handle, which the install call writes back into the
        // vector.
        handles_.push_back(nullptr);
        ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handles_.back(), &EFI_PCI_IO_PROTOCOL_GUID, &pci->protocol,
                                                         nullptr),
                  EFI_SUCCESS);
      }
    }
    pcds_->Set(nullptr, kUsbConnectedPcd, host::PcdWidth::Boolean, 0);
    cmos_->SetByte(CMOS_FAST_BOOT_INDEX, 1);
    gConnected.clear();
    gRealConnect = gBS->ConnectController;
    gBS->ConnectController = RecordConnect;
  }
  void TearDown() override {
    gBS->ConnectController = gRealConnect;
    DialogTest::TearDown();
  }
  bool Connected() const { return pcds_->Get(nullptr, kUsbConnectedPcd, host::PcdWidth::Boolean).value_or(0) != 0; }

  // Static because gtest builds a new fixture for each test, while SetUp fills these only once.
  static inline host::ExtendedCmos* cmos_ = nullptr;
  static inline host::PcdDatabase* pcds_ = nullptr;
  // Bytes in offset order: interface 0x30, subclass 0x03, base class 0x0C, which together make a
  // USB controller.
  static inline FakePci usb_ = {{}, {0x30, 0x03, 0x0C}};
  static inline FakePci network_ = {{}, {0x00, 0x00, 0x02}};
  static inline std::vector<EFI_HANDLE> handles_;
};

TEST_F(UsbHookTest, ConnectsTheUsbControllersOncePerBoot) {
  ASSERT_EQ(mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(gConnected.size(), 1u);
  EXPECT_EQ(gConnected[0], handles_[0]);
  EXPECT_TRUE(Connected());
  ASSERT_EQ(mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gConnected.size(), 1u);
}

TEST_F(UsbHookTest, NothingOutsideTheFastBootPath) {
  cmos_->SetByte(CMOS_FAST_BOOT_INDEX, 0);
  ASSERT_EQ(mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(gConnected.empty());
  // With the byte back at 1, only the marker can hold the hook back.
  cmos_->SetByte(CMOS_FAST_BOOT_INDEX, 1);
  EFI_HANDLE marker = nullptr;
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&marker, &FULL_BOOT_MARKER_GUID, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(gConnected.empty());
  EXPECT_FALSE(Connected());
  gBS->UninstallMultipleProtocolInterfaces(marker, &FULL_BOOT_MARKER_GUID, nullptr, nullptr);
}

}  // namespace
}  // namespace dialogtest
