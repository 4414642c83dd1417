#include "sim/driver_components.h"

#include "platform/host/crypto/crypto_service.h"
#include "platform/host/download/download_service.h"
#include "platform/host/embedded_device/embedded_device_service.h"
#include "platform/host/form_browser/form_browser.h"
#include "platform/host/network/network_platform.h"
#include "platform/host/network/recovery_config_service.h"
#include "platform/host/platform_services/platform_services.h"
#include "platform/host/recovery_dialogs/recovery_dialogs.h"
#include "platform/host/recovery_services/recovery_services.h"
#include "platform/host/regex/regex_service.h"
#include "platform/host/secure_boot/secure_boot.h"
#include "platform/host/setup_services/setup_defaults.h"
#include "platform/host/setup_services/setup_services.h"
#include "platform/host/usb/usb_cameras.h"
#include "sim/setup_form_defaults.h"

namespace sim {

DriverComponents InstallDriverComponents(host::Platform& platform, const PlatformDescription& description) {
  // First: the management-mode model, which the recovery handler registers with.
  host::SetupFormsPlatformOptions setupForms;
  if (description.smbios) setupForms.smbios = *description.smbios;
  setupForms.platformInfo = description.platformInfo;
  host::InstallSetupFormsPlatform(platform, setupForms);
  DriverComponents components;
  components.formBrowser = host::InstallFormBrowser(platform);
  // A machine leaves the factory with its setup variables: created here, before the drivers
  // start, when the state lacks them; the same images are the factory defaults.
  host::SetupDefaults defaults = host::DefaultsFromForms(SetupFormDefaultImages());
  host::SetupServicesOptions services;
  services.settings.initialVariables = std::move(defaults.initialVariables);
  services.settings.factoryDefaults = std::move(defaults.factoryDefaults);
  // Passwords persist in the state directory (as salted hashes), as in the machine's flash.
  services.passwords.persistent = true;
  host::InstallSetupServices(platform, services);
  host::InstallRecoveryServices(platform);
  host::InstallRecoveryDialogs(platform);
  host::InstallCryptoServices(platform);
  host::InstallRegexService(platform);
  host::InstallNetworkDownload(platform, description.network.download);
  host::InstallNetwork(platform, description.network.network);
  if (description.embeddedDevice) host::InstallEmbeddedDevice(platform, description.embeddedDevice->device);
  if (description.recoveryConfig) host::InstallRecoveryConfig(platform, *description.recoveryConfig);
  host::InstallUsbCameras(platform, description.cameras);
  if (description.secureBoot) host::InstallSecureBoot(platform, *description.secureBoot);
  // The boot path's memory-type bins (from "MemoryTypeInformation" of the last boot) and the logo.
  components.memoryTypes = host::InstallMemoryTypeInformation(platform);
  host::InstallBootLogo(platform);
  return components;
}

void SignalDriversLoaded(host::Platform& platform) { host::InstallSysInfoTrigger(platform); }

void SignalDevicesConnected(host::Platform& platform) { host::SignalDeviceScan(platform); }

}  // namespace sim
