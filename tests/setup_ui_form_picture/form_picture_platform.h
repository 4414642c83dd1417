// A host platform booted as the setup UI finds it (graphics, consoles, HII, collation, the
// UI's platform components, the assets driver and the form-set test driver), with the first
// form of the Main test form set laid out and shown on the setup screen.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/platform.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/widgets/form_set.h"

namespace formpicture {

enum class DisplayKind { Graphics, TextConsole };

class FormPicturePlatform {
 public:
  explicit FormPicturePlatform(DisplayKind kind);
  ~FormPicturePlatform();  // frees the UI's state, expecting all its pool back, before the platform goes
  FormPicturePlatform(const FormPicturePlatform&) = delete;
  FormPicturePlatform& operator=(const FormPicturePlatform&) = delete;

  // Loads the form sets, opens the Main form set's first form, lays it out and shows it
  // with the loaded form sets' titles as tabs, scrolled to ScrollOffset (pixels; text mode:
  // lines; clamped as the content area clamps it). Returns the form shown, NULL on failure.
  UI_FORM* ShowMainForm(UINT64 scrollOffset = 0);
  UINT64 ScrollOffset() const { return scrollOffset_; }

  host::Graphics& Graphics() { return *graphics_; }
  host::Consoles& Consoles() { return *consoles_; }

 private:
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
  std::vector<VOID*> tabFormSets_;
  std::vector<const CHAR16*> tabTitles_;
  UI_SCREEN_SOURCES sources_{};
  UINT64 scrollOffset_ = 0;
  size_t poolAtBoot_ = 0;
};

}  // namespace formpicture
