// The setup variables of a machine fresh from the factory, and the settings service that
// writes defaults over them. Both work from the default images the form compiler emitted for
// the setup form sets; a store declared by several form sets takes, byte by byte, the default
// of the first form set that gives one.
#include "hii/mAdvancedForms_defaults.h"
#include "hii/mMainForms_defaults.h"
#include "hii/mSecurityForms_defaults.h"
#include "hii/mUefiDriversForms_defaults.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "platform/kit/kit.h"
#include "uefi/ifr.h"
#include "velk/platform_variables.h"
#include "velk/setup_actions.h"

namespace {

constexpr UINT32 kPersistentAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

constexpr const VARSTORE_DEFAULT_IMAGES* kFormSets[] = {&UEFI_DRIVERS_DEFAULT_IMAGES, &ADVANCED_DEFAULT_IMAGES,
                                                        &SECURITY_DEFAULT_IMAGES, &MAIN_DEFAULT_IMAGES};

// Display flags the setup forms driver rebuilds each boot as volatile variables: created here
// non-volatile, they would refuse the driver's writes.
constexpr const CHAR16* kPerBootStores[] = {
    u"SetupMiscMemFlags", u"SetupMemFlags",   u"SecurityMemFlags", u"PlatformSupport",
    u"VelkCpuFlags",      u"MudAndSysIdsDisplay", u"RestoreApplyDisplay", u"PwDisplay",
    u"SecurePlatformManagementDisplay"};

bool SameStore(const VARSTORE_DEFAULT_IMAGE& A, const VARSTORE_DEFAULT_IMAGE& B) {
  return CompareMem(&A.Guid, &B.Guid, sizeof(EFI_GUID)) == 0 && StrCmp(A.Name, B.Name) == 0;
}

bool IsPerBoot(const VARSTORE_DEFAULT_IMAGE& Image) {
  if (CompareMem(&Image.Guid, &PLATFORM_VARIABLE_GUID, sizeof(EFI_GUID)) != 0) return false;
  for (const CHAR16* name : kPerBootStores)
    if (StrCmp(name, Image.Name) == 0) return true;
  return false;
}

// Calls Visit(first image, merged bytes, given mask, size) once per store with standard defaults.
template <typename Visitor> EFI_STATUS ForEachStore(Visitor Visit) {
  EFI_STATUS result = EFI_SUCCESS;
  for (UINTN set = 0; set < sizeof kFormSets / sizeof kFormSets[0]; ++set) {
    for (UINTN i = 0; i < kFormSets[set]->Count; ++i) {
      const VARSTORE_DEFAULT_IMAGE& first = kFormSets[set]->Images[i];
      if (first.DefaultId != EFI_HII_DEFAULT_CLASS_STANDARD) continue;
      bool seen = false;  // merged already, at its first declaration
      for (UINTN s = 0; s <= set && !seen; ++s)
        for (UINTN j = 0; j < kFormSets[s]->Count && !(s == set && j >= i) && !seen; ++j)
          seen = kFormSets[s]->Images[j].DefaultId == EFI_HII_DEFAULT_CLASS_STANDARD &&
                 SameStore(kFormSets[s]->Images[j], first);
      if (seen) continue;
      UINT8* bytes = static_cast<UINT8*>(AllocateZeroPool(first.Size));
      UINT8* given = static_cast<UINT8*>(AllocateZeroPool(first.Size));
      if (bytes == nullptr || given == nullptr) {
        FreePool(bytes);
        FreePool(given);
        return EFI_OUT_OF_RESOURCES;
      }
      for (UINTN s = set; s < sizeof kFormSets / sizeof kFormSets[0]; ++s)
        for (UINTN j = s == set ? i : 0; j < kFormSets[s]->Count; ++j) {
          const VARSTORE_DEFAULT_IMAGE& image = kFormSets[s]->Images[j];
          if (image.DefaultId != EFI_HII_DEFAULT_CLASS_STANDARD || !SameStore(image, first)) continue;
          // Bytes past a shorter declaration stay unset.
          for (UINTN b = 0; b < image.Size && b < first.Size; ++b)
            if (image.Given[b] && !given[b]) {
              bytes[b] = image.Bytes[b];
              given[b] = 1;
            }
        }
      const EFI_STATUS status = Visit(first, bytes, given, static_cast<UINTN>(first.Size));
      if (EFI_ERROR(status)) result = status;
      FreePool(bytes);
      FreePool(given);
    }
  }
  return result;
}

// Creates each setup variable the machine lacks; an existing one is never touched.
EFI_STATUS CreateMissingSetupVariables() {
  return ForEachStore([](const VARSTORE_DEFAULT_IMAGE& Store, const UINT8* Bytes, const UINT8*, UINTN Size) {
    if (IsPerBoot(Store)) return EFI_SUCCESS;
    UINTN size = 0;
    const EFI_STATUS probe = gRT->GetVariable(const_cast<CHAR16*>(Store.Name), const_cast<EFI_GUID*>(&Store.Guid),
                                              nullptr, &size, nullptr);
    if (probe != EFI_NOT_FOUND) return EFI_SUCCESS;
    return gRT->SetVariable(const_cast<CHAR16*>(Store.Name), const_cast<EFI_GUID*>(&Store.Guid),
                            kPersistentAttributes, Size, const_cast<UINT8*>(Bytes));
  });
}

// Writes Bytes over the stored variable Name where Given (NULL: every byte), keeping its
// attributes; a missing variable is created persistent.
EFI_STATUS WriteOver(const CHAR16* Name, const EFI_GUID* Guid, const UINT8* Bytes, const UINT8* Given, UINTN Size) {
  UINT8* data = static_cast<UINT8*>(AllocateZeroPool(Size));
  if (data == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT32 attributes = kPersistentAttributes;
  UINTN storedSize = Size;
  EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(Name), const_cast<EFI_GUID*>(Guid), &attributes,
                                       &storedSize, data);
  if (status == EFI_BUFFER_TOO_SMALL) {  // a store of another size: its first Size bytes are kept
    UINT8* whole = static_cast<UINT8*>(AllocatePool(storedSize));
    status = whole == nullptr ? EFI_OUT_OF_RESOURCES
                              : gRT->GetVariable(const_cast<CHAR16*>(Name), const_cast<EFI_GUID*>(Guid), &attributes,
                                                 &storedSize, whole);
    if (!EFI_ERROR(status)) CopyMem(data, whole, Size);
    FreePool(whole);
  }
  if (status == EFI_NOT_FOUND) {
    attributes = kPersistentAttributes;
    status = EFI_SUCCESS;
  }
  if (!EFI_ERROR(status)) {
    for (UINTN b = 0; b < Size; ++b)
      if (Given == nullptr || Given[b]) data[b] = Bytes[b];
    status = gRT->SetVariable(const_cast<CHAR16*>(Name), const_cast<EFI_GUID*>(Guid), attributes, Size, data);
  }
  FreePool(data);
  return status;
}

bool ValidRequest(const SETTINGS_REQUEST* Request) {
  return Request != nullptr && Request->Count == 1 && Request->Item != nullptr &&
         Request->Item->Kind == SETTINGS_REQUEST_ITEM_KIND &&
         (Request->Item->Data == nullptr) == (Request->Item->DataSize == 0);
}

// The stores some question gives a standard default, those bytes only; factory data is the
// machine's own and never reset.
EFI_STATUS EFIAPI ApplyFactoryDefaults(SETTINGS_REQUEST* Request) {
  if (!ValidRequest(Request)) return EFI_INVALID_PARAMETER;
  return ForEachStore([](const VARSTORE_DEFAULT_IMAGE& Store, const UINT8* Bytes, const UINT8* Given, UINTN Size) {
    if (IsPerBoot(Store) || CompareMem(&Store.Guid, &FACTORY_DATA_GUID, sizeof(EFI_GUID)) == 0) return EFI_SUCCESS;
    bool anyGiven = false;
    for (UINTN b = 0; b < Size && !anyGiven; ++b) anyGiven = Given[b] != 0;
    return anyGiven ? WriteOver(Store.Name, &Store.Guid, Bytes, Given, Size) : EFI_SUCCESS;
  });
}

// Every "<store>_CUSTOM_BS" copy of this boot becomes the store again, keeping the store's
// attributes; factory data is left alone.
EFI_STATUS EFIAPI ApplyCustomDefaults(SETTINGS_REQUEST* Request) {
  if (!ValidRequest(Request)) return EFI_INVALID_PARAMETER;
  const UINTN suffixLength = StrLen(CUSTOM_DEFAULTS_SUFFIX);
  UINTN nameCapacity = 256 * sizeof(CHAR16);
  CHAR16* name = static_cast<CHAR16*>(AllocateZeroPool(nameCapacity));
  if (name == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_GUID guid = {};
  EFI_STATUS result = EFI_NOT_FOUND;  // no copy to apply
  for (;;) {
    UINTN size = nameCapacity;
    EFI_STATUS status = gRT->GetNextVariableName(&size, name, &guid);
    if (status == EFI_BUFFER_TOO_SMALL) {
      CHAR16* larger = static_cast<CHAR16*>(ReallocatePool(nameCapacity, size, name));
      if (larger == nullptr) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      name = larger;
      nameCapacity = size;
      continue;
    }
    if (EFI_ERROR(status)) break;  // EFI_NOT_FOUND: the walk is done
    const UINTN length = StrLen(name);
    if (length <= suffixLength || StrCmp(name + length - suffixLength, CUSTOM_DEFAULTS_SUFFIX) != 0 ||
        CompareMem(&guid, &FACTORY_DATA_GUID, sizeof guid) == 0)
      continue;
    UINT8* copy = nullptr;
    UINTN copySize = 0;
    status = gRT->GetVariable(name, &guid, nullptr, &copySize, nullptr);
    if (status == EFI_BUFFER_TOO_SMALL && (copy = static_cast<UINT8*>(AllocatePool(copySize))) != nullptr)
      status = gRT->GetVariable(name, &guid, nullptr, &copySize, copy);
    else if (status == EFI_BUFFER_TOO_SMALL)
      status = EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(status)) {
      const CHAR16 saved = name[length - suffixLength];
      name[length - suffixLength] = u'\0';  // the store's own name, for this write only
      status = WriteOver(name, &guid, copy, nullptr, copySize);
      name[length - suffixLength] = saved;
    }
    FreePool(copy);
    if (result == EFI_NOT_FOUND || !EFI_ERROR(result)) result = status;
  }
  FreePool(name);
  return result;
}

// The copies live in OVMF's volatile store for this boot, where ApplyCustomDefaults finds
// them; keeping them across boots would need a store of the kit's own, which it does not have.
EFI_STATUS EFIAPI CustomDefaultsSaved(SETTINGS_REQUEST* Request) {
  return ValidRequest(Request) ? EFI_UNSUPPORTED : EFI_INVALID_PARAMETER;
}

// The security settings back to how the machine left the factory: with a typed password it
// must be the administrator's (when one is set); then the Security form set's own standard
// defaults are written over its stores (display flags and factory data excepted) and every
// password is cleared.
EFI_STATUS EFIAPI RestoreSecurityDefaults(SETTINGS_REQUEST* Request) {
  if (!ValidRequest(Request)) return EFI_INVALID_PARAMETER;
  const SETTINGS_REQUEST_ITEM& item = *Request->Item;
  if (item.Data != nullptr && !KitAdminPasswordAccepts(static_cast<const CHAR16*>(item.Data), item.DataSize))
    return EFI_ACCESS_DENIED;
  EFI_STATUS result = EFI_SUCCESS;
  for (UINTN i = 0; i < SECURITY_DEFAULT_IMAGES.Count; ++i) {
    const VARSTORE_DEFAULT_IMAGE& image = SECURITY_DEFAULT_IMAGES.Images[i];
    if (image.DefaultId != EFI_HII_DEFAULT_CLASS_STANDARD || IsPerBoot(image) ||
        CompareMem(&image.Guid, &FACTORY_DATA_GUID, sizeof(EFI_GUID)) == 0)
      continue;
    const EFI_STATUS status = WriteOver(image.Name, &image.Guid, image.Bytes, image.Given, image.Size);
    if (EFI_ERROR(status)) result = status;
  }
  const EFI_STATUS cleared = KitClearAllPasswords();
  return EFI_ERROR(result) ? result : cleared;
}

constinit SETTINGS_SERVICE_PROTOCOL mSettings = {ApplyFactoryDefaults, ApplyCustomDefaults, CustomDefaultsSaved,
                                                 RestoreSecurityDefaults};

}  // namespace

EFI_STATUS InstallKitSettings() {
  const EFI_STATUS status = CreateMissingSetupVariables();
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &SETTINGS_SERVICE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &mSettings);
}
