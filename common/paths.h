// Parameter-file paths: every parameter file lies in AppFolder/CommonParameters
// or AppFolder/PersonalizedSetting; other files are addressed as folder / name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace peltrix {

inline constexpr std::string_view kCommonParameters = "CommonParameters";
inline constexpr std::string_view kPersonalizedSetting = "PersonalizedSetting";

// A program folder and the files of its two parameter folders: what a step is
// given (its bridge takes the run's, programFolder()).
struct ProgramFolder {
  std::filesystem::path path;
  // path / "CommonParameters" / name.
  std::filesystem::path commonParameterFile(std::string_view name) const;
  // path / "PersonalizedSetting" / name.
  std::filesystem::path personalizedSettingFile(std::string_view name) const;
};

// The program folder as the run state holds it (run().AppFolder), for the
// windows, the drivers and the bridges.
std::filesystem::path appFolder();
ProgramFolder programFolder();

// AppFolder / "CommonParameters" / name.
std::filesystem::path commonParameterFile(std::string_view name);

// AppFolder / "PersonalizedSetting" / name.
std::filesystem::path personalizedSettingFile(std::string_view name);

// What keeps a name from naming a file of a folder, in words that follow
// "it " ("holds the character \"|\"", "ends in a space"), or "" for a plain
// name: empty, "." or "..", a path separator, a drive colon, a wildcard, one of
// " < > |, a control character, or a space or non-breaking space at its end
// (which Windows drops from file names).
std::string fileNameFault(std::string_view name);

// folder / name for a name that must stay inside its folder: a name with a
// fault (above) is refused (ui::InputFailure, naming the name and the fault).
std::filesystem::path fileInFolder(const std::filesystem::path& folder, std::string_view name);

}  // namespace peltrix
