// Everything a driver needs to talk to the firmware: base types and the three tables.
#pragma once
#include "uefi/base.h"
#include "uefi/system_table.h"
