// Pieces shared by the password actions: a typed password that is wiped when it goes, the
// password record buffer, and the calls on the outside password components.
#pragma once
#include "lib/pool.h"
#include "uefi/uefi.h"
#include "velk/password_services.h"

// A password as the dialog returned it: pool memory, zeroed before it is freed.
class TypedPassword {
 public:
  TypedPassword() = default;
  TypedPassword(const TypedPassword&) = delete;
  TypedPassword& operator=(const TypedPassword&) = delete;

  // Takes ownership of a pool string from the dialog (NULL: nothing typed).
  VOID Adopt(CHAR16* Text);
  VOID Reset() {
    buffer_.Reset();
    length_ = 0;
  }
  // Hands the buffer on (and forgets the length).
  SecretBuffer Release() {
    length_ = 0;
    return static_cast<SecretBuffer&&>(buffer_);
  }

  // Never NULL: an empty password reads as "".
  const CHAR16* Text() const { return buffer_ ? buffer_.AsString() : u""; }
  UINTN Length() const { return length_; }
  UINTN Bytes() const { return length_ * sizeof(CHAR16); }
  bool Empty() const { return length_ == 0; }
  bool Equals(const TypedPassword& Other) const;

 private:
  SecretBuffer buffer_;
  UINTN length_ = 0;
};

struct PasswordRecord {
  UINT8 Bytes[PASSWORD_RECORD_SIZE] = {};
  UINTN Installed = 0;
};

VOID MarkPasswordChangePending();
// PASSWORD_CHANGED_PROTOCOL, when present.
VOID NotifyPasswordChanged(const CHAR16* Name, UINT8 Set);
// CREDENTIAL_MODE_PROTOCOL slot 7; EFI_NOT_FOUND without it.
EFI_STATUS AuthenticateByCredential();
EFI_STATUS GetPasswordRecord(PASSWORD_SERVICES_PROTOCOL* Services, const CHAR16* Name, PasswordRecord& Record);
// The "DavaLocalUser1" record is installed (never without the service).
bool LocalUserInstalled(PASSWORD_SERVICES_PROTOCOL* Services);
// One masked prompt with Title and Prompt (string ids); Typed receives what was typed.
EFI_STATUS PromptForPassword(PASSWORD_DIALOG_PROTOCOL* Dialog, EFI_STRING_ID Title, EFI_STRING_ID Prompt,
                             TypedPassword& Typed);
