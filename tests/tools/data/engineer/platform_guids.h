// GUIDs and structures shared by the form set and the driver's C code.
#ifndef PLATFORM_GUIDS_H_
#define PLATFORM_GUIDS_H_

#define PLATFORM_FORMSET_GUID \
  { 0x6D3C1A52, 0x8E0F, 0x4B7A, { 0x9C, 0x21, 0x5E, 0x44, 0x03, 0xB8, 0x7A, 0x10 } }
#define PLATFORM_VAR_GUID { 0x1B2C3D4E, 0x5F60, 0x4172, { 0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9, 0xF0 } }
#define PLATFORM_REFRESH_GROUP { 0x0A1B2C3D, 0x4E5F, 0x4061, { 0x72, 0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9 } }

#define PLATFORM_EFI_ATTRIBUTES 0x7

#if defined(PLATFORM_C_CODE) && !defined(PLATFORM_NO_PROTOTYPES)
int PlatformDriverOnly(void);  // C declarations the form compiler never sees
#endif

#pragma pack(push, 1)
typedef struct {
  UINT8   Enabled;
  UINT16  Timeout;
  CHAR16  AdminPassword[16];
  CHAR16  Label[12];
} PLATFORM_CONFIG;
#pragma pack(pop)

#endif
