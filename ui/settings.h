// Persisted settings: (application, section, key) -> text, the empty text when
// never saved. One file per application and user:
//   $PELTRIX_CONFIG_DIR/<application>/settings.ini   when PELTRIX_CONFIG_DIR is set,
//   $XDG_CONFIG_HOME/<application>/settings.ini      otherwise,
//   ~/.config/<application>/settings.ini             when neither is set.
// Sections and keys compare without regard to letter case, as the original
// registry did. A save holds an exclusive lock, re-reads the file, changes the
// one key and replaces the file atomically (temporary file, then rename), so
// two processes saving at once keep each other's keys and never leave a
// half-written file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/failure.h"

namespace peltrix::ui {

class SettingsError : public StatementFailure {
 public:
  using StatementFailure::StatementFailure;
};

// The folder of the settings files (without the application part).
std::filesystem::path settingsBaseFolder();
std::filesystem::path settingsFile(std::string_view application);

std::string getSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view fallback = {});
// Fails with SettingsError when the file cannot be written.
void saveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value);

// The interface language the programs share (Peltrix keeps it, application
// "VetraApp", section "Startup", key "CEV"): only "English" chooses English,
// anything else (nothing chosen yet included) Chinese.
bool englishInterfaceChosen();

}  // namespace peltrix::ui
