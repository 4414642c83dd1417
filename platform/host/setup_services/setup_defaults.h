// The setup variables a machine leaves the factory with, and its factory defaults, both made
// from the default images the form compiler emits for the setup form sets.
#pragma once
#include <vector>

#include "platform/host/setup_services/setup_services.h"
#include "velk/varstore_defaults.h"

namespace host {

struct SetupDefaults {
  // Every variable store of the form sets with its standard default image (zero where no
  // question gives a default), except the per-boot display flags the setup forms driver
  // writes itself at start-up.
  std::vector<StoredSetting> initialVariables;
  // The stores some question gives a standard default, with the bytes given (`given`);
  // factory data is the machine's own and not among them.
  std::vector<StoredSetting> factoryDefaults;
};

// One store declared by several form sets gets the defaults of all of them: a byte takes the
// value of the first form set that gives it one.
SetupDefaults DefaultsFromForms(const std::vector<VARSTORE_DEFAULT_IMAGES>& formSets);

}  // namespace host
