// EFI_FIRMWARE_MANAGEMENT_PROTOCOL: read, check and write the firmware images of one
// device, and the authentication header that precedes a signed image.
#pragma once
#include "uefi/base.h"

// Describes the interface through which a device's firmware images are listed, read, checked and
// replaced. A caller first gets an array of descriptors from GetImageInfo, then uses a
// descriptor's ImageIndex to name the image in GetImage, CheckImage or SetImage. The attribute
// bits in the descriptor tell it what the image allows and whether the data given to SetImage must
// start with the authentication header. The outcome of an update attempt can be read back later
// from the LastAttempt fields of the descriptor.
constexpr EFI_GUID EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID = {
    0x86c77a67, 0x0b97, 0x4633, {0xa1, 0x87, 0x49, 0x10, 0x4d, 0x06, 0x85, 0xc7}};

// ---- Image descriptor ---------------------------------------------------------------
constexpr UINT32 EFI_FIRMWARE_IMAGE_DESCRIPTOR_VERSION = 4;

// Attributes (supported / setting)
constexpr UINT64 IMAGE_ATTRIBUTE_IMAGE_UPDATABLE = 0x0000000000000001;
// A bit in AttributesSetting counts only if AttributesSupported has the same bit. With supported
// 0x7 and setting 0x5, the image is updatable and needs authentication, and it is known not to
// need a reset; with supported 0x5 the reset need would be unknown.
constexpr UINT64 IMAGE_ATTRIBUTE_RESET_REQUIRED = 0x0000000000000002;
constexpr UINT64 IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED = 0x0000000000000004;
constexpr UINT64 IMAGE_ATTRIBUTE_IN_USE = 0x0000000000000008;
constexpr UINT64 IMAGE_ATTRIBUTE_UEFI_IMAGE = 0x0000000000000010;
constexpr UINT64 IMAGE_ATTRIBUTE_DEPENDENCY = 0x0000000000000020;

constexpr UINT64 IMAGE_COMPATIBILITY_CHECK_SUPPORTED = 0x0000000000000001;

// LastAttemptStatus
constexpr UINT32 LAST_ATTEMPT_STATUS_SUCCESS = 0x00000000;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL = 0x00000001;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_INSUFFICIENT_RESOURCES = 0x00000002;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_INCORRECT_VERSION = 0x00000003;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_INVALID_FORMAT = 0x00000004;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_AUTH_ERROR = 0x00000005;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_AC = 0x00000006;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_PWR_EVT_BATT = 0x00000007;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_UNSATISFIED_DEPENDENCIES = 0x00000008;
// Vendor-specific failures fall between these two bounds, so test a status against the range
// rather than for equality with either constant.
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL_VENDOR_RANGE_MIN = 0x00001000;
constexpr UINT32 LAST_ATTEMPT_STATUS_ERROR_UNSUCCESSFUL_VENDOR_RANGE_MAX = 0x00004000;

// Dependency expression of an image (variable length op-code stream).
struct EFI_FIRMWARE_IMAGE_DEPENDENCIES {
  UINT8 Dependencies[1];
};

// Descriptors come back as an array whose stride is the DescriptorSize reported by GetImageInfo.
// Step by that byte count, not by sizeof, because firmware with another descriptor version may use
// a different record size.
struct EFI_FIRMWARE_IMAGE_DESCRIPTOR {
  UINT8 ImageIndex;  // 1-based
  EFI_GUID ImageTypeId;
  UINT64 ImageId;
  CHAR16* ImageIdName;
  UINT32 Version;
  CHAR16* VersionName;
  UINTN Size;
  UINT64 AttributesSupported;
  UINT64 AttributesSetting;
  UINT64 Compatibilities;
  // Descriptor version 2 and later
  UINT32 LowestSupportedImageVersion;
  // Version 3 and later
  UINT32 LastAttemptVersion;
  // Ends at offset 100, and four bytes of padding then bring the 64-bit HardwareInstance to 104.
  UINT32 LastAttemptStatus;
  UINT64 HardwareInstance;
  // Version 4 and later
  EFI_FIRMWARE_IMAGE_DEPENDENCIES* Dependencies;
};
static_assert(offsetof(EFI_FIRMWARE_IMAGE_DESCRIPTOR, ImageTypeId) == 4);
static_assert(offsetof(EFI_FIRMWARE_IMAGE_DESCRIPTOR, ImageId) == 24);
// A version 1 record ends at byte 88, so this field and those after it may be read only when
// DescriptorVersion is high enough; otherwise the read runs into the next descriptor.
static_assert(offsetof(EFI_FIRMWARE_IMAGE_DESCRIPTOR, LowestSupportedImageVersion) == 88);
static_assert(offsetof(EFI_FIRMWARE_IMAGE_DESCRIPTOR, HardwareInstance) == 104);
static_assert(sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR) == 120);

// CheckImage results
constexpr UINT32 IMAGE_UPDATABLE_VALID = 0x00000001;
// The result codes are separate bits returned through ImageUpdatable. The EFI_STATUS of CheckImage
// tells whether the check could be made, so look at both before going on to SetImage.
constexpr UINT32 IMAGE_UPDATABLE_INVALID = 0x00000002;
constexpr UINT32 IMAGE_UPDATABLE_INVALID_TYPE = 0x00000004;
constexpr UINT32 IMAGE_UPDATABLE_INVALID_OLD = 0x00000008;
constexpr UINT32 IMAGE_UPDATABLE_VALID_WITH_VENDOR_CODE = 0x00000010;

// Package attributes
constexpr UINT64 PACKAGE_ATTRIBUTE_VERSION_UPDATABLE = 0x0000000000000001;
constexpr UINT64 PACKAGE_ATTRIBUTE_RESET_REQUIRED = 0x0000000000000002;
constexpr UINT64 PACKAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED = 0x0000000000000004;

// ---- Authenticated image header -----------------------------------------------------
constexpr UINT16 WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002;
constexpr UINT16 WIN_CERT_TYPE_EFI_PKCS115 = 0x0EF0;
// In wCertificateType, this value means that the header is followed by a GUID and data, as in
// WIN_CERTIFICATE_UEFI_GUID.
constexpr UINT16 WIN_CERT_TYPE_EFI_GUID = 0x0EF1;
constexpr UINT16 WIN_CERT_REVISION_2_0 = 0x0200;

// Goes into CertType and marks CertData as PKCS#7 signed data.
constexpr EFI_GUID EFI_CERT_TYPE_PKCS7_GUID = {
    0x4aafd29d, 0x68df, 0x49ee, {0x8a, 0xa9, 0x34, 0x7d, 0x37, 0x56, 0x65, 0xa7}};

struct WIN_CERTIFICATE {
  UINT32 dwLength;  // whole certificate, this header included
  UINT16 wRevision;
  UINT16 wCertificateType;
};
static_assert(sizeof(WIN_CERTIFICATE) == 8);

struct WIN_CERTIFICATE_UEFI_GUID {
  WIN_CERTIFICATE Hdr;
  EFI_GUID CertType;
  // The 24 bytes subtracted are the 8-byte Hdr and the 16-byte CertType. A dwLength of 1024
  // therefore leaves 1000 bytes here; a dwLength below 24 would wrap around in unsigned arithmetic
  // and must be rejected first.
  UINT8 CertData[1];  // dwLength - 24 bytes
};
static_assert(offsetof(WIN_CERTIFICATE_UEFI_GUID, CertData) == 24);

// Prefix of an image passed to SetImage when IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED is set.
struct EFI_FIRMWARE_IMAGE_AUTHENTICATION {
  // Covered by the signature along with the image, so it can't be changed after signing.
  UINT64 MonotonicCount;
  // dwLength does not count MonotonicCount, so the image proper starts at 8 +
  // AuthInfo.Hdr.dwLength: at 1032 for a dwLength of 1024. The sizeof of this struct is no help,
  // as CertData is variable.
  WIN_CERTIFICATE_UEFI_GUID AuthInfo;
};
static_assert(offsetof(EFI_FIRMWARE_IMAGE_AUTHENTICATION, AuthInfo) == 8);

// ---- Protocol -----------------------------------------------------------------------
struct EFI_FIRMWARE_MANAGEMENT_PROTOCOL;

// Completion is 1..100 (percent).
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS)(UINTN Completion);

// Usually called twice: a first call with too small an *ImageInfoSize yields EFI_BUFFER_TOO_SMALL
// and the size needed, and a second fills the buffer. The version, count and stride needed to walk
// the array come back in the same call.
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE_INFO)(
    EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, UINTN* ImageInfoSize, EFI_FIRMWARE_IMAGE_DESCRIPTOR* ImageInfo,
    UINT32* DescriptorVersion, UINT8* DescriptorCount, UINTN* DescriptorSize, UINT32* PackageVersion,
    CHAR16** PackageVersionName);
// *ImageSize is the buffer's capacity on entry and the image's size on return.
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This,
                                                                      UINT8 ImageIndex, VOID* Image,
                                                                      UINTN* ImageSize);
// Progress may be NULL when no reporting is wanted. If the update is aborted, *AbortReason may
// receive a string that the caller frees, so set it to NULL beforehand and test it afterwards.
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_IMAGE)(
    EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, UINT8 ImageIndex, const VOID* Image, UINTN ImageSize,
    const VOID* VendorCode, EFI_FIRMWARE_MANAGEMENT_UPDATE_IMAGE_PROGRESS Progress, CHAR16** AbortReason);
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_PROTOCOL_CHECK_IMAGE)(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This,
                                                                        UINT8 ImageIndex, const VOID* Image,
                                                                        UINTN ImageSize,
                                                                        UINT32* ImageUpdatable);
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_PACKAGE_INFO)(
    EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, UINT32* PackageVersion, CHAR16** PackageVersionName,
    UINT32* PackageVersionNameMaxLen, UINT64* AttributesSupported, UINT64* AttributesSetting);
typedef EFI_STATUS(EFIAPI* EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_PACKAGE_INFO)(
    EFI_FIRMWARE_MANAGEMENT_PROTOCOL* This, const VOID* Image, UINTN ImageSize, const VOID* VendorCode,
    UINT32 PackageVersion, const CHAR16* PackageVersionName);

struct EFI_FIRMWARE_MANAGEMENT_PROTOCOL {
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE_INFO GetImageInfo;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_IMAGE GetImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_IMAGE SetImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_CHECK_IMAGE CheckImage;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GET_PACKAGE_INFO GetPackageInfo;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL_SET_PACKAGE_INFO SetPackageInfo;
};
// Six function pointers of 8 bytes make 48, so this header compiles for 64-bit targets only.
static_assert(sizeof(EFI_FIRMWARE_MANAGEMENT_PROTOCOL) == 48);
