#include "common/paper_size.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/paths.h"

namespace peltrix {

PaperSize ReadPaperSize(const ProgramFolder& folder) {
  PaperSize p;
  const std::filesystem::path file = folder.personalizedSettingFile("PaperSize.txt");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return p;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    p.problem = "PaperSize.txt cannot be read (" + std::string(std::strerror(errno)) + "); A4 is used";
    return p;
  }
  std::string line;
  std::getline(in, line);
  if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a byte-order mark of a Windows editor
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), blank));
  line.erase(std::find_if(line.begin(), line.end(), blank), line.end());  // the first word; a note may follow
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "a4") return p;
  if (lower == "letter") {
    p.paperSize = kPaperLetter;
    return p;
  }
  p.problem = "PaperSize.txt names \"" + line + "\", not A4 or Letter; A4 is used";
  return p;
}

}  // namespace peltrix
