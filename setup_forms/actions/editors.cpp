// The text editors of the setup forms: asset and ownership tags, build id, the machine-unique
// data fields, the FactoryConfig feature bytes (checked by the factory-data handler before
// they are taken) and the SMBIOS UUID. Every editor works on the browser's copy of the
// store, so a change reaches the variable only when the user saves.
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/services/smm_messages.h"
#include "velk/platform_variables.h"

namespace {

// One editable field of a buffer store.
struct EditableField {
  EFI_QUESTION_ID QuestionId;
  const EFI_GUID* Guid;
  const CHAR16* Store;
  UINTN StoreSize;     // bytes
  UINTN FirstChar;     // UTF-16 index of the field in the store
  UINTN FieldLength;   // characters, terminator included
  EFI_STRING_ID Title;
  BOOLEAN ClearHint;
};

constexpr UINTN kTagsSize = 324;
constexpr UINTN kBuildIdSize = 112;
constexpr UINTN kMachineDataSize = 430;
constexpr UINTN kFactoryConfigSize = 500;
constexpr UINTN kUuidSize = 16;
constexpr UINTN kUuidFieldLength = 2 * kUuidSize + 1;

constexpr EditableField kTextFields[] = {
    {QuestionAssetTag, &PLATFORM_VARIABLE_GUID, u"VELK_TAGS", kTagsSize, 0, 81, StrAssetTag, TRUE},
    {QuestionOwnershipTag, &PLATFORM_VARIABLE_GUID, u"VELK_TAGS", kTagsSize, 81, 81, StrOwnershipTag, TRUE},
    {QuestionBuildId, &FACTORY_DATA_GUID, u"BuildId", kBuildIdSize, 0, 55, StrBuildId, TRUE},
    {QuestionSerialNumber, &FACTORY_DATA_GUID, u"VELK_MUD", kMachineDataSize, 0, 33, StrSerialNumber, TRUE},
    {QuestionSkuNumber, &FACTORY_DATA_GUID, u"VELK_MUD", kMachineDataSize, 33, 49, StrSkuNumber, TRUE},
    {QuestionProductFamily, &FACTORY_DATA_GUID, u"VELK_MUD", kMachineDataSize, 82, 49, StrProductFamily, TRUE},
    {QuestionBoardCtNumber, &FACTORY_DATA_GUID, u"VELK_MUD", kMachineDataSize, 131, 15, StrBoardCtNumber, TRUE},
    {QuestionProductName, &FACTORY_DATA_GUID, u"VELK_MUD", kMachineDataSize, 146, 61, StrProductName, TRUE},
    {QuestionFeatureByte, &FACTORY_DATA_GUID, u"FactoryConfig", kFactoryConfigSize, 0, 250, StrFeatureByte, FALSE},
};
// Every field lies inside its store.
constexpr bool FieldsFit() {
  for (const auto& field : kTextFields)
    if ((field.FirstChar + field.FieldLength) * sizeof(CHAR16) > field.StoreSize) return false;
  return true;
}
static_assert(FieldsFit());

const EditableField* FieldFor(EFI_QUESTION_ID QuestionId) {
  for (const auto& field : kTextFields)
    if (field.QuestionId == QuestionId) return &field;
  return nullptr;
}

// The browser copy of the field's store; on success the caller owns *Buffer.
EFI_STATUS ReadStore(const EditableField& Field, PoolPtr<UINT8>& Buffer) {
  // One character more than the store, always zero: the last field reads as a terminated string.
  Buffer.Reset(static_cast<UINT8*>(AllocateZeroPool(Field.StoreSize + sizeof(CHAR16))));
  if (!Buffer) return EFI_OUT_OF_RESOURCES;
  if (!HiiGetBrowserData(Field.Guid, Field.Store, Field.StoreSize, Buffer.Get())) return EFI_NOT_FOUND;
  return EFI_SUCCESS;
}

CHAR16* FieldIn(const EditableField& Field, const PoolPtr<UINT8>& Buffer) {
  return reinterpret_cast<CHAR16*>(Buffer.Get()) + Field.FirstChar;
}

EFI_STATUS WriteStore(const EditableField& Field, const PoolPtr<UINT8>& Buffer) {
  return HiiSetBrowserData(Field.Guid, Field.Store, Field.StoreSize, Buffer.Get(), nullptr) ? EFI_SUCCESS
                                                                                             : EFI_NOT_FOUND;
}

EFI_STATUS RunTextEditor(EFI_QUESTION_ID QuestionId) {
  const EditableField* field = FieldFor(QuestionId);
  if (field == nullptr) return EFI_INVALID_PARAMETER;
  PoolPtr<UINT8> buffer;
  EFI_STATUS status = ReadStore(*field, buffer);
  if (EFI_ERROR(status)) return status;
  status = EditTextField(FieldIn(*field, buffer), field->FieldLength, field->Title, field->ClearHint);
  if (EFI_ERROR(status)) return status;
  return WriteStore(*field, buffer);
}

bool AllBytesAre(const UINT8* Bytes, UINTN Size, UINT8 Value) {
  for (UINTN i = 0; i < Size; ++i)
    if (Bytes[i] != Value) return false;
  return true;
}

// The UUID typed as hex: exactly 16 bytes, neither all 0xFF nor all zero.
bool ParseUuidText(const CHAR16* Text, UINT8 Uuid[kUuidSize]) {
  UINTN digits = 0;
  while (Text[digits] != 0 && HexDigitValue(Text[digits]) >= 0) ++digits;
  if (digits != 2 * kUuidSize) return false;
  for (UINTN i = 0; i < kUuidSize; ++i)
    Uuid[i] = static_cast<UINT8>(HexDigitValue(Text[2 * i]) << 4 | HexDigitValue(Text[2 * i + 1]));
  return !AllBytesAre(Uuid, kUuidSize, 0xFF) && !AllBytesAre(Uuid, kUuidSize, 0);
}

}  // namespace

EFI_STATUS EFIAPI SystemTagsHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionAssetTag, QuestionOwnershipTag};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  return RunTextEditor(Args->QuestionId);
}

EFI_STATUS EFIAPI BuildIdHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionBuildId};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  return RunTextEditor(Args->QuestionId);
}

EFI_STATUS EFIAPI MachineDataHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionSerialNumber, QuestionSkuNumber, QuestionProductFamily,
                                             QuestionBoardCtNumber, QuestionProductName};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  return RunTextEditor(Args->QuestionId);
}

EFI_STATUS EFIAPI FeatureByteHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionFeatureByte};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  const EditableField& field = *FieldFor(QuestionFeatureByte);
  PoolPtr<UINT8> buffer;
  EFI_STATUS status = ReadStore(field, buffer);
  if (EFI_ERROR(status)) return status;
  status = EditTextField(FieldIn(field, buffer), field.FieldLength, field.Title, field.ClearHint);
  if (EFI_ERROR(status)) return status;
  EFI_STATUS answer = EFI_INVALID_PARAMETER;
  status = SendFactoryDataRequest(FactoryDataValidateConfig, FieldIn(field, buffer), &answer);
  if (EFI_ERROR(status) || answer != EFI_SUCCESS) {
    ShowSetupMessage(StrFeatureByte, StrInvalidFeatureByte);
    return EFI_CRC_ERROR;
  }
  return WriteStore(field, buffer);
}

EFI_STATUS EFIAPI SmbiosUuidHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionSmbiosUuid};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  UINT8 uuid[kUuidSize] = {};
  if (!HiiGetBrowserData(&FACTORY_DATA_GUID, u"E83D2AA9", sizeof(uuid), uuid)) return EFI_NOT_FOUND;
  CHAR16 text[kUuidFieldLength] = {};
  if (!AllBytesAre(uuid, sizeof(uuid), 0xFF)) {
    static constexpr CHAR16 kHex[] = u"0123456789ABCDEF";
    for (UINTN i = 0; i < kUuidSize; ++i) {
      text[2 * i] = kHex[uuid[i] >> 4];
      text[2 * i + 1] = kHex[uuid[i] & 0xF];
    }
  }
  CHAR16 shown[kUuidFieldLength];
  CopyMem(shown, text, sizeof(shown));
  EFI_STATUS status = EditTextField(text, kUuidFieldLength, StrSmbiosUuid, TRUE);
  if (EFI_ERROR(status)) return status;
  if (!ParseUuidText(text, uuid)) {
    // Typed text that is refused is told; leaving the editor without typing says nothing.
    if (CompareMem(shown, text, sizeof(shown)) != 0) ShowSetupMessage(StrSmbiosUuid, StrInvalidSmbiosUuid);
    return EFI_INVALID_PARAMETER;
  }
  return HiiSetBrowserData(&FACTORY_DATA_GUID, u"E83D2AA9", sizeof(uuid), uuid, nullptr) ? EFI_SUCCESS
                                                                                           : EFI_NOT_FOUND;
}
