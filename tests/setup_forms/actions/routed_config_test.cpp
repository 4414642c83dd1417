// ExtractConfig and RouteConfig reached the way the browser reaches them: through the
// platform's configuration routing, which finds the form set's handle by its device path.
#include <cstring>

#include "actions_fixture.h"
#include "lib/config_string.h"
#include "lib/pool.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/hii_config_routing.h"
#include "velk/platform_variables.h"
#include "velk/setup_forms.h"

namespace {

#pragma pack(push, 1)
struct FormSetPath {
  VENDOR_DEVICE_PATH vendor;
  EFI_DEVICE_PATH_PROTOCOL end;
};
#pragma pack(pop)

class RoutedConfigTest : public ActionsTest {
 protected:
  void SetUp() override {
    path_.vendor.Header = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}};
    path_.vendor.Guid = SETUP_SECURITY_FORMSET_GUID;
    path_.end = {0x7F, 0xFF, {4, 0}};
    ASSERT_EQ(platform_->BootServices()->InstallMultipleProtocolInterfaces(
                  &handle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, &path_, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &access_,
                  nullptr),
              EFI_SUCCESS);
    VOID* interface = nullptr;
    platform_->BootServices()->LocateProtocol(&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, nullptr, &interface);
    routing_ = static_cast<EFI_HII_CONFIG_ROUTING_PROTOCOL*>(interface);
  }
  std::u16string Header(const EFI_GUID& guid, const CHAR16* name) {
    PoolPtr<CHAR16> header(ConstructConfigHdr(&guid, name, handle_));
    return header ? std::u16string(header.Get()) : std::u16string();
  }
  std::u16string Body(const std::u16string& config) { return config.substr(config.find(u"&OFFSET=")); }

  FormSetPath path_{};
  EFI_HANDLE handle_ = nullptr;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing_ = nullptr;
};

TEST_F(RoutedConfigTest, ARoutedRequestIsAnsweredFromTheVariable) {
  SetVariable(u"VELK_SecurityOptions", PLATFORM_VARIABLE_GUID, {8, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::u16string request = Header(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions") + u"&OFFSET=0&WIDTH=4";
  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  ASSERT_EQ(routing_->ExtractConfig(routing_, request.c_str(), &progress, &results), EFI_SUCCESS);
  std::u16string text = results;
  platform_->BootServices()->FreePool(results);
  EXPECT_NE(text.find(u"&VALUE=01010008"), std::u16string::npos) << std::string(text.begin(), text.end());
}

TEST_F(RoutedConfigTest, ARoutedSaveWritesTheStoreAndLeavesFactoryFlagsAlone) {
  std::vector<UINT8> options(16, 0);
  SetVariable(u"VELK_SecurityOptions", PLATFORM_VARIABLE_GUID, options);
  SetVariable(u"FactoryConfigFlags", FACTORY_DATA_GUID, std::vector<UINT8>(26, 0));
  std::vector<UINT8> changed = options;
  changed[6] = 1;
  std::u16string config = Header(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions") +
                          Body(ConfigFor(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions", changed)) + u"&" +
                          Header(FACTORY_DATA_GUID, u"FactoryConfigFlags") +
                          Body(ConfigFor(FACTORY_DATA_GUID, u"FactoryConfigFlags", std::vector<UINT8>(26, 1)));
  EFI_STRING progress = nullptr;
  ASSERT_EQ(routing_->RouteConfig(routing_, config.c_str(), &progress), EFI_SUCCESS);
  EXPECT_EQ(Variable(u"VELK_SecurityOptions", PLATFORM_VARIABLE_GUID), changed);
  EXPECT_EQ(Variable(u"FactoryConfigFlags", FACTORY_DATA_GUID), std::vector<UINT8>(26, 0));
}

}  // namespace
