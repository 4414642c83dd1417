/* The form compiler's C header compiles as C, its layout checks included. */
typedef unsigned char UINT8;
typedef unsigned short UINT16;
typedef unsigned int UINT32;
typedef unsigned long long UINT64;
typedef unsigned short CHAR16;
typedef unsigned char BOOLEAN;

#include "engineer_forms_c.h"

const UINT16 kTimeoutOffset = __builtin_offsetof(PLATFORM_CONFIG, Timeout);
const UINT32 kQuestion = PLATFORM_QID_PlatformConfig_Timeout;
