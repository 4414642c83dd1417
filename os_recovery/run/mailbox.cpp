#include "os_recovery/run/mailbox.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/smm_mailbox.h"
#include "os_recovery/run/recovery_state.h"
#include "velk/os_recovery.h"

namespace {

UINT64 OwnerMark() { return SmmOwnerMark(OS_RECOVERY_FILE_GUID); }

EFI_STATUS ExchangeInBorrowedBuffers(UINT8 Command, VOID* Buffer, UINTN* Size) {
  VOID* message = nullptr;
  EFI_STATUS status = SmmBorrowBuffer(OwnerMark(), sizeof(RECOVERY_SMM_MESSAGE), &message);
  if (EFI_ERROR(status)) return status;
  VOID* dataCopy = nullptr;
  if (Buffer != nullptr) {
    status = SmmBorrowBuffer(OwnerMark(), *Size, &dataCopy);
    if (EFI_ERROR(status)) return status;
    CopyMem(dataCopy, Buffer, *Size);
  }

  auto* mail = static_cast<RECOVERY_SMM_MESSAGE*>(message);
  mail->HeaderGuid = RECOVERY_SMM_HANDLER_GUID;
  mail->MessageLength = RECOVERY_SMM_MESSAGE_LENGTH;
  mail->DataAddress = reinterpret_cast<UINTN>(dataCopy);
  mail->DataSize = Buffer != nullptr ? static_cast<UINT32>(*Size) : 0;
  mail->Command = Command;
  mail->ReturnStatus = EFI_NOT_FOUND;
  UINTN messageSize = sizeof(RECOVERY_SMM_MESSAGE);
  status = SmmCommunicate(mail, &messageSize);
  if (EFI_ERROR(status)) return status;

  status = mail->ReturnStatus;
  if (Buffer != nullptr) {
    const UINTN returned = mail->DataSize;
    if (status == EFI_SUCCESS) {
      CopyMem(Buffer, dataCopy, returned < *Size ? returned : *Size);
      *Size = returned;
    } else if (status == EFI_BUFFER_TOO_SMALL) {
      *Size = returned;
    }
  }
  return status;
}

// Bytes 0..31 request data, byte 32 trigger, byte 38 marker flag.
VOID FillRecord(RECOVERY_REQUEST_RECORD* Record, const UINT8* RequestData, UINT32 Trigger) {
  CopyMem(Record->RequestData, RequestData != nullptr ? RequestData : mRecoveryRequestData,
          RECOVERY_REQUEST_DATA_SIZE);
  Record->Trigger = static_cast<UINT8>(Trigger);
  Record->MarkerFlag = mRecoveryDriver.MarkerFlag;
}

}  // namespace

EFI_STATUS RecoveryMailboxExchange(UINT8 Command, VOID* Buffer, UINTN* Size) {
  if ((Buffer == nullptr) != (Size == nullptr)) return EFI_INVALID_PARAMETER;
  if (Size != nullptr && (*Size == 0 || *Size > 0xFFFFFFFFu)) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = ExchangeInBorrowedBuffers(Command, Buffer, Size);
  SmmReleaseBuffers(OwnerMark());
  return status;
}

EFI_STATUS ReadRecoveryRequest() {
  PoolPtr<RECOVERY_REQUEST_RECORD> record = PoolPtr<RECOVERY_REQUEST_RECORD>::AllocateZeroed(1);
  if (!record) return EFI_OUT_OF_RESOURCES;
  UINTN size = sizeof(RECOVERY_REQUEST_RECORD);
  EFI_STATUS status = RecoveryMailboxExchange(RecoveryCommandRead, record.Get(), &size);
  if (EFI_ERROR(status)) return status;
  if (size != sizeof(RECOVERY_REQUEST_RECORD)) return EFI_BAD_BUFFER_SIZE;
  CopyMem(mRecoveryRequestData, record->RequestData, RECOVERY_REQUEST_DATA_SIZE);
  return EFI_SUCCESS;
}

EFI_STATUS SendRecoveryRecord(UINT8 Command, const UINT8* RequestData, UINT32 Trigger, UINT32 Source) {
  if (Command < RecoveryCommandTriggerAccepted || Command > RecoveryCommandRunFinished) return EFI_INVALID_PARAMETER;
  PoolPtr<RECOVERY_REQUEST_RECORD> record = PoolPtr<RECOVERY_REQUEST_RECORD>::AllocateZeroed(1);
  if (!record) return EFI_OUT_OF_RESOURCES;
  FillRecord(record.Get(), RequestData, Trigger);
  if (Command == RecoveryCommandRunFinished) record->Source = Source;
  UINTN size = sizeof(RECOVERY_REQUEST_RECORD);
  EFI_STATUS status = RecoveryMailboxExchange(Command, record.Get(), &size);
  if (EFI_ERROR(status)) return status;
  const BOOLEAN resetNow = record->ResetRequested != 0;
  record.Reset();
  if (resetNow) gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
