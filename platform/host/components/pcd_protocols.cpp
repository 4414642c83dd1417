// EFI_PCD_PROTOCOL and PCD_PROTOCOL over the current PcdDatabase.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host/components/pcd_service.h"
#include "platform/host/core/trace.h"

namespace host {
namespace {

// Both protocol tables are static and reach the database through CurrentPcds() on each call, so
// replacing this pointer switches both at once.
std::unique_ptr<PcdDatabase> gPcds;

// The getters have no status to return, so an unknown token or one of another width reads as 0. A
// caller cannot tell that from a stored 0.
template <typename T> T GetValue(const EFI_GUID* space, UINTN token, PcdWidth width) {
  return static_cast<T>(CurrentPcds().Get(space, token, width).value_or(0));
}
// The numeric and boolean setters of both tables end here, which gives one place to trace them.
// Set runs the callbacks before it returns, so a Set made inside a callback is traced ahead of the
// outer one. Refused attempts are traced too.
EFI_STATUS SetValue(const EFI_GUID* space, UINTN token, PcdWidth width, UINT64 value) {
  const EFI_STATUS status = CurrentPcds().Set(space, token, width, value);
  Trace& trace = Platform::Current().TraceLog();
  if (trace.Enabled()) {
    char detail[64];
    // The longest text fits: 3 + 16 digits + 5 + 16 digits + 8 for " refused" makes 48 characters,
    // plus the terminator.
    std::snprintf(detail, sizeof(detail), " 0x%llx = 0x%llx%s", static_cast<unsigned long long>(token),
                  static_cast<unsigned long long>(value), EFI_ERROR(status) ? " refused" : "");
    // The blank that starts detail separates it from the space name: setting token 0x1C6 to 1
    // gives "default 0x1c6 = 0x1".
    trace.Line("pcd-set", (space != nullptr ? trace.GuidName(*space) : std::string("default")) + detail);
  }
  return status;
}

// ---- PI form: every call names its token space -------------------------------------------
VOID EFIAPI PiSetSku(UINTN sku) { CurrentPcds().SetSku(sku); }
UINT8 EFIAPI PiGet8(const EFI_GUID* g, UINTN t) { return GetValue<UINT8>(g, t, PcdWidth::Uint8); }
UINT16 EFIAPI PiGet16(const EFI_GUID* g, UINTN t) { return GetValue<UINT16>(g, t, PcdWidth::Uint16); }
UINT32 EFIAPI PiGet32(const EFI_GUID* g, UINTN t) { return GetValue<UINT32>(g, t, PcdWidth::Uint32); }
UINT64 EFIAPI PiGet64(const EFI_GUID* g, UINTN t) { return GetValue<UINT64>(g, t, PcdWidth::Uint64); }
VOID* EFIAPI PiGetPtr(const EFI_GUID*, UINTN) { return nullptr; }
BOOLEAN EFIAPI PiGetBool(const EFI_GUID* g, UINTN t) { return GetValue<UINT64>(g, t, PcdWidth::Boolean) != 0; }
// Needs no width, unlike the getters, so a caller can use it to learn which one to ask for.
// Boolean and Uint8 tokens both report 1.
UINTN EFIAPI PiGetSize(const EFI_GUID* g, UINTN t) { return CurrentPcds().Size(g, t); }
EFI_STATUS EFIAPI PiSet8(const EFI_GUID* g, UINTN t, UINT8 v) { return SetValue(g, t, PcdWidth::Uint8, v); }
EFI_STATUS EFIAPI PiSet16(const EFI_GUID* g, UINTN t, UINT16 v) { return SetValue(g, t, PcdWidth::Uint16, v); }
EFI_STATUS EFIAPI PiSet32(const EFI_GUID* g, UINTN t, UINT32 v) { return SetValue(g, t, PcdWidth::Uint32, v); }
EFI_STATUS EFIAPI PiSet64(const EFI_GUID* g, UINTN t, UINT64 v) { return SetValue(g, t, PcdWidth::Uint64, v); }
EFI_STATUS EFIAPI PiSetPtr(const EFI_GUID*, UINTN, UINTN*, VOID*) { return EFI_UNSUPPORTED; }
// The database stores a nonzero v as 1, while the trace shows v as it was passed.
EFI_STATUS EFIAPI PiSetBool(const EFI_GUID* g, UINTN t, BOOLEAN v) { return SetValue(g, t, PcdWidth::Boolean, v); }
// The callback is passed on without a cast, so its type has to stay the same as
// PcdDatabase::Callback.
EFI_STATUS EFIAPI PiCallbackOnSet(const EFI_GUID* g, UINTN t, EFI_PCD_PROTOCOL_CALLBACK f) {
  return CurrentPcds().AddCallback(g, t, f);
}
EFI_STATUS EFIAPI PiCancelCallback(const EFI_GUID* g, UINTN t, EFI_PCD_PROTOCOL_CALLBACK f) {
  return CurrentPcds().RemoveCallback(g, t, f);
}
EFI_STATUS EFIAPI PiGetNextToken(const EFI_GUID* g, UINTN* t) { return CurrentPcds().NextToken(g, t); }
EFI_STATUS EFIAPI PiGetNextTokenSpace(const EFI_GUID** g) { return CurrentPcds().NextTokenSpace(g); }

// The entries are positional and must follow the member order of the protocol. Mixing up
// PiCallbackOnSet and PiCancelCallback would still compile, because their signatures are the same.
EFI_PCD_PROTOCOL gPiProtocol = {PiSetSku, PiGet8, PiGet16, PiGet32, PiGet64, PiGetPtr, PiGetBool,
                                PiGetSize, PiSet8, PiSet16, PiSet32, PiSet64, PiSetPtr, PiSetBool,
                                PiCallbackOnSet, PiCancelCallback, PiGetNextToken, PiGetNextTokenSpace};

// ---- Token-number form: plain calls address the default space ----------------------------
UINT8 EFIAPI Get8(UINTN t) { return PiGet8(nullptr, t); }
// The null space selects the default one, so both protocols see the same tokens: a value stored by
// Set16 is read by PiGet16 with a null GUID.
UINT16 EFIAPI Get16(UINTN t) { return PiGet16(nullptr, t); }
UINT32 EFIAPI Get32(UINTN t) { return PiGet32(nullptr, t); }
UINT64 EFIAPI Get64(UINTN t) { return PiGet64(nullptr, t); }
VOID* EFIAPI GetPtr(UINTN t) { return PiGetPtr(nullptr, t); }
BOOLEAN EFIAPI GetBool(UINTN t) { return PiGetBool(nullptr, t); }
UINTN EFIAPI GetSize(UINTN t) { return PiGetSize(nullptr, t); }
// The setters share the width check, callbacks and trace of the PI form. Callbacks receive a null
// Guid for a change made this way.
EFI_STATUS EFIAPI Set8(UINTN t, UINT8 v) { return PiSet8(nullptr, t, v); }
EFI_STATUS EFIAPI Set16(UINTN t, UINT16 v) { return PiSet16(nullptr, t, v); }
EFI_STATUS EFIAPI Set32(UINTN t, UINT32 v) { return PiSet32(nullptr, t, v); }
EFI_STATUS EFIAPI Set64(UINTN t, UINT64 v) { return PiSet64(nullptr, t, v); }
EFI_STATUS EFIAPI SetPtr(UINTN t, UINTN* size, VOID* buffer) { return PiSetPtr(nullptr, t, size, buffer); }
EFI_STATUS EFIAPI SetBool(UINTN t, BOOLEAN v) { return PiSetBool(nullptr, t, v); }
// Takes a space even in this protocol; a null g again means the default one.
EFI_STATUS EFIAPI CallbackOnSet(const EFI_GUID* g, UINTN t, PCD_PROTOCOL_CALLBACK f) {
  return CurrentPcds().AddCallback(g, t, f);
}
EFI_STATUS EFIAPI CancelCallback(const EFI_GUID* g, UINTN t, PCD_PROTOCOL_CALLBACK f) {
  return CurrentPcds().RemoveCallback(g, t, f);
}

// Also positional: the plain getters come before those that name a space, and the setters follow
// in the same pattern. The SKU and walk functions have the same signature in both protocols and
// are shared with gPiProtocol.
PCD_PROTOCOL gTokenProtocol = {PiSetSku, Get8, Get16, Get32, Get64, GetPtr, GetBool, GetSize,
                               PiGet8, PiGet16, PiGet32, PiGet64, PiGetPtr, PiGetBool, PiGetSize,
                               Set8, Set16, Set32, Set64, SetPtr, SetBool,
                               PiSet8, PiSet16, PiSet32, PiSet64, PiSetPtr, PiSetBool,
                               CallbackOnSet, CancelCallback, PiGetNextToken, PiGetNextTokenSpace};

}  // namespace

PcdDatabase& InstallPcdService(Platform& platform) {
  // Created before the protocols are installed, because installing can signal notifications whose
  // code may call in at once. The new database is empty: earlier values and callbacks are gone.
  gPcds = std::make_unique<PcdDatabase>();
  EFI_HANDLE handle = nullptr;
  // One call puts both interfaces on the same new handle. The final nullptr ends the list of GUID
  // and interface pairs.
  const EFI_STATUS status = platform.BootServices()->InstallMultipleProtocolInterfaces(
      &handle, &EFI_PCD_PROTOCOL_GUID, &gPiProtocol, &PCD_PROTOCOL_GUID, &gTokenProtocol, nullptr);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the PCD protocols (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return *gPcds;
}

PcdDatabase& CurrentPcds() {
  if (!gPcds) {
    std::fprintf(stderr, "velk: no PCD database installed (host::InstallPcdService)\n");
    std::abort();
  }
  return *gPcds;
}

}  // namespace host
