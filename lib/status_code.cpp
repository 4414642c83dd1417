/*
 * Filters a status code by its kind, frames optional data and hands the report to the platform's
 * status-code service. The short form goes through the extended one, so both share the filter, the
 * cached service and the caller ID fallback. SetStatusCodeCallerId has to run before reports that
 * rely on that fallback; until then they pass a null caller ID.
 */
#include "lib/status_code.h"

#include "lib/pool.h"
#include "lib/protocol_cache.h"

namespace {

constinit ProtocolCache mStatusCodeProtocol = {&EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID};
// Only the pointer is kept, so the GUID must outlive the reports that use it.
constinit const EFI_GUID* mCallerId = nullptr;

bool IsReported(EFI_STATUS_CODE_TYPE type) {
  const EFI_STATUS_CODE_TYPE kind = type & EFI_STATUS_CODE_TYPE_MASK;
  return kind == EFI_PROGRESS_CODE || kind == EFI_ERROR_CODE;
}

}  // namespace

VOID SetStatusCodeCallerId(const EFI_GUID* CallerId) { mCallerId = CallerId; }

EFI_STATUS ReportStatusCodeEx(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                              const EFI_GUID* CallerId, const EFI_GUID* ExtendedDataGuid,
                              const VOID* ExtendedData, UINTN ExtendedDataSize) {
  // The record header stores the data size in 16 bits, hence the 0xFFFF limit.
  if ((ExtendedData == nullptr && ExtendedDataSize != 0) || ExtendedDataSize > 0xFFFF) return EFI_INVALID_PARAMETER;
  if (!IsReported(Type)) return EFI_UNSUPPORTED;
  auto* service = LocateCached<EFI_STATUS_CODE_PROTOCOL>(mStatusCodeProtocol);
  if (service == nullptr) return EFI_UNSUPPORTED;
  if (CallerId == nullptr) CallerId = mCallerId;
  if (ExtendedData == nullptr) return service->ReportStatusCode(Type, Value, Instance, CallerId, nullptr);

  // The service takes a single pointer, so header and data lie back to back in one block. Non-null
  // data of size 0 still sends a record, made of the header alone.
  PoolPtr<UINT8> record(static_cast<UINT8*>(AllocatePool(sizeof(EFI_STATUS_CODE_DATA) + ExtendedDataSize)));
  if (!record) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS_CODE_DATA header = {sizeof(EFI_STATUS_CODE_DATA), static_cast<UINT16>(ExtendedDataSize),
                                 ExtendedDataGuid != nullptr ? *ExtendedDataGuid : EFI_STATUS_CODE_SPECIFIC_DATA_GUID};
  CopyMem(record.Get(), &header, sizeof(header));
  CopyMem(record.Get() + sizeof(header), ExtendedData, ExtendedDataSize);
  return service->ReportStatusCode(Type, Value, Instance, CallerId,
                                   reinterpret_cast<const EFI_STATUS_CODE_DATA*>(record.Get()));
}

EFI_STATUS ReportStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value) {
  return ReportStatusCodeEx(Type, Value, 0, nullptr, nullptr, nullptr, 0);
}
