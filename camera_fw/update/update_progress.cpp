#include "camera_fw/update/update_progress.h"

#include "camera_fw/camera_state.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "lib/protocol_cache.h"

namespace {

constinit ProtocolCache mUpdateFramework = {&FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL_GUID};
constexpr UINTN kProgressStallUs = 50;

FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL* Framework() {
  return LocateCached<FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL>(mUpdateFramework);
}

}  // namespace

VOID CameraShowProgress(UINTN Percent) {
  if (auto* framework = Framework())
    framework->ShowProgress(&CAMERA_STRINGS_GUID, CAMERA_STRING_EMPTY, CAMERA_STRING_EMPTY, CAMERA_STRING_EMPTY,
                            CAMERA_STRING_TITLE, mCurrentVersionText, mNewVersionText, Percent, 0);
  gBS->Stall(kProgressStallUs);
}

EFI_STATUS EFIAPI CameraFmpProgress(UINTN Completion) {
  CameraShowProgress(Completion);
  return EFI_SUCCESS;
}

VOID CameraShowSameVersion() {
  gBS->Stall(250 * 1000);
  CameraShowProgress(50);
  gBS->Stall(750 * 1000);
  CameraShowProgress(100);
  gBS->Stall(750 * 1000);
}

VOID CameraSetUpdateState(const EFI_GUID* ImageTypeId, UINT32 State, UINT32 Value) {
  if (auto* framework = Framework()) framework->SetUpdateState(ImageTypeId, mUpdateNewVersion, State, Value);
}

VOID CameraFinishUpdate(const EFI_GUID* ImageTypeId) {
  CameraSetUpdateState(ImageTypeId, UPDATE_STATE_DONE, mUpdateNewVersion);
  SignalNamedEvent(&UPDATE_DONE_EVENT_GUID);
  ++mUpdatedCameras;
}
