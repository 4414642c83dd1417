// IFR opcodes of a forms package, loaded as the setup browser loads a published form set:
// the package (header made for the input) goes into the HII database beside a string
// package, is compiled into form streams and question tables, and every form's title,
// statement objects and refresh list are built; each form is then laid out as the text-mode
// browser shows it (conditions evaluated, statements rendered, the page filled); then
// everything is released.
// Input: the IFR bytes after the package header.
#include <cstring>

#include "fuzz/support/fuzz_platform.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_set.h"
#include "tests/hii/package_builder.h"
#include "uefi/protocol/hii_database.h"

namespace {

constexpr EFI_GUID kListGuid = {0x5e1f0c2a, 0x7d3b, 0x4c11, {0x9a, 0x20, 0x6b, 0x44, 0x18, 0x03, 0xe2, 0x7f}};
constexpr size_t kMaxPackage = 0xFFFFFF;  // the package header's 24-bit length

// Strings 1..40, so that titles, prompts and help texts resolve.
hii_test::Bytes Strings() {
  std::vector<std::u16string> texts;
  for (int i = 1; i <= 40; ++i) texts.push_back(u"String " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
  return hii_test::StringPackageBuilder("en-US").Strings(texts).End();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size + sizeof(EFI_HII_PACKAGE_HEADER) > kMaxPackage) return 0;
  hii_test::Bytes forms(sizeof(EFI_HII_PACKAGE_HEADER));
  forms.insert(forms.end(), data, data + size);
  hii_test::SetHeader(forms, EFI_HII_PACKAGE_FORMS);

  fuzz::FuzzPlatform platform;
  host::InstallHiiServices(*platform);
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&database));
  // The database judges the package first; a refused one is still compiled, against the
  // strings alone, as the browser's own checks must hold without the database's.
  EFI_HII_HANDLE handle = nullptr;
  hii_test::Bytes list = hii_test::PackageList(kListGuid, {Strings(), forms});
  if (EFI_ERROR(database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                         nullptr, &handle))) {
    list = hii_test::PackageList(kListGuid, {Strings()});
    database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data()), nullptr,
                             &handle);
  }

  auto* formSet = static_cast<UI_FORM_SET*>(AllocateZeroPool(sizeof(UI_FORM_SET)));
  formSet->Package = static_cast<UINT8*>(AllocateCopyPool(forms.size(), forms.data()));
  formSet->PackageLength = static_cast<UINT32>(forms.size());
  formSet->HiiHandle = handle;
  formSet->Guid = kListGuid;
  UiParseFormSet(formSet);
  mTextMode = TRUE;
  for (UINT16 i = 0; i < formSet->FormCount; ++i) UiLayoutForm(formSet->Forms[i]);
  mTextMode = FALSE;
  UiFreeFormSet(&formSet);
  UiReleaseStorage();
  return 0;
}
