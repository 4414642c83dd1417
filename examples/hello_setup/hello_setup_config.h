// Names shared by the form set and the driver's code: the form set and the variable the
// driver keeps its settings in (HelloSetupConfig, laid out as HELLO_SETUP_CONFIG of the form
// set).
#ifndef HELLO_SETUP_CONFIG_H_
#define HELLO_SETUP_CONFIG_H_

#define HELLO_FORMSET_GUID \
  { 0x4F6A1C2E, 0x7B3D, 0x4E59, { 0x8A, 0x61, 0x2C, 0x9D, 0x05, 0xE7, 0x3B, 0x14 } }
#define HELLO_VARIABLE_GUID \
  { 0x9E2B7D40, 0x1C5A, 0x4F83, { 0xB6, 0x27, 0xD1, 0x48, 0x0A, 0x9C, 0x5E, 0x72 } }

#endif
