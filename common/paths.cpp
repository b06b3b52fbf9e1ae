#include "common/paths.h"

#include <stdexcept>
#include <string>

#include "common/run_state.h"
#include "ui/failure.h"

namespace peltrix {

std::filesystem::path ProgramFolder::commonParameterFile(std::string_view name) const {
  return fileInFolder(path / kCommonParameters, name);
}

std::filesystem::path ProgramFolder::personalizedSettingFile(std::string_view name) const {
  return fileInFolder(path / kPersonalizedSetting, name);
}

std::filesystem::path appFolder() { return run().AppFolder; }

ProgramFolder programFolder() { return {appFolder()}; }

std::filesystem::path commonParameterFile(std::string_view name) { return programFolder().commonParameterFile(name); }

std::filesystem::path personalizedSettingFile(std::string_view name) {
  return programFolder().personalizedSettingFile(name);
}

std::string fileNameFault(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is \".\" or \"..\"";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return "holds the character \"" + std::string(1, static_cast<char>(c)) + "\"";
  }
  if (name.back() == ' ') return "ends in a space";
  if (name.size() >= 2 && name.substr(name.size() - 2) == "\xC2\xA0") return "ends in a non-breaking space";
  return {};
}

std::filesystem::path fileInFolder(const std::filesystem::path& folder, std::string_view name) {
  if (const std::string fault = fileNameFault(name); !fault.empty())
    throw ui::InputFailure(std::string(name),
                           "The name \"" + std::string(name) + "\" cannot name a file: it " + fault + ".");
  return folder / std::filesystem::path(std::string(name));
}

}  // namespace peltrix
