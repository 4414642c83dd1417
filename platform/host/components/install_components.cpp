/*
 * Turns ComponentOptions into installed services: the PCD database and the CMOS bank in every
 * case, the others when their option asks for them.
 */
#include "platform/host/components/audio_alert_service.h"
#include "platform/host/components/components.h"
#include "platform/host/components/extended_cmos_model.h"
#include "platform/host/components/fast_boot_query_service.h"
#include "platform/host/components/pcd_service.h"
#include "platform/host/components/string_provider_service.h"
#include "velk/fast_boot.h"
#include "velk/platform_pcd.h"

namespace host {

void InstallSetupUiComponents(Platform& platform, const ComponentOptions& options) {
  if (options.stringProvider) InstallSetupStringProvider(platform);

  PcdDatabase& pcds = InstallPcdService(platform);
  // Comes before the description's settings, so that a setting for the same token overwrites this
  // default.
  pcds.Define(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN, PcdWidth::Boolean, FALSE);
  for (const PcdBooleanSetting& setting : options.pcdBooleans)
    pcds.Define(setting.tokenSpace ? &*setting.tokenSpace : nullptr, setting.token, PcdWidth::Boolean, setting.value);

  if (options.audioAlert) InstallAudioAlert(platform, options.ringBell);
  // Tests whether an answer is given, not which one: an optional holding false still installs the
  // protocol.
  if (options.fastBootPath) InstallFastBootQuery(platform, *options.fastBootPath);

  std::map<UINT8, UINT8> cmos = options.cmosBytes;
  UINT8& fastBoot = cmos[CMOS_FAST_BOOT_INDEX];
  // fastBootCmos decides this bit even against cmosBytes: a given 0x81 becomes 0x80 when it is
  // false. The other bits stay.
  fastBoot = options.fastBootCmos ? (fastBoot | CMOS_FAST_BOOT_BIT) : (fastBoot & ~CMOS_FAST_BOOT_BIT);
  InstallExtendedCmos(platform, cmos);
}

}  // namespace host
