// A host platform with HII and the form-set test driver loaded from its image, and what the
// tests read of the driver's published form sets.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/cxx.h"
#include "lib/list.h"
#include "platform/host/platform.h"
#include "setup_ui/core/storage.h"
#include "tests/drivers/form_sets/form_set_test_protocol.h"
#include "uefi/protocol/hii_config_routing.h"
#include "uefi/protocol/hii_database.h"

// One published form set as exported from the HII database.
struct ExportedFormSet {
  EFI_HII_HANDLE hiiHandle = nullptr;
  EFI_GUID guid{};
  std::optional<UINT16> classValue;  // from the class extension, when there is one
  std::vector<UINT8> forms;          // the forms package, header included
  std::vector<size_t> varStores;     // offsets of the VARSTORE opcodes in `forms`
  UI_STORAGE_FORM_SET owner{};       // what the registry is handed for this form set

  const EFI_IFR_VARSTORE* VarStore(size_t index) const {
    return reinterpret_cast<const EFI_IFR_VARSTORE*>(forms.data() + varStores.at(index));
  }
};

// Opcodes of a forms package, walked by their length bytes from behind the package header.
struct IfrOpcodeAt {
  size_t offset;
  UINT8 opcode;
};
std::vector<IfrOpcodeAt> WalkForms(const std::vector<UINT8>& forms);

class FormSetDriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ExportedFormSet Export(const EFI_GUID& formSetGuid);
  // Registers every VARSTORE of the form set; each must succeed.
  void CreateStores(const ExportedFormSet& formSet);
  std::vector<UI_STORAGE*> Stores();
  std::vector<FORM_SET_TEST_CALL> Calls();
  std::u16string HeaderOf(const std::u16string& storeName);  // the driver's ConfigHdr for a store

  std::unique_ptr<host::Platform> platform;
  FORM_SET_TEST_PROTOCOL* driver = nullptr;
  EFI_HANDLE driverHandle = nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL* configAccess = nullptr;
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = nullptr;
};

std::vector<UINT8> StoreBytes(FORM_SET_TEST_PROTOCOL* driver, const CHAR16* name);
