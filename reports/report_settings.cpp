#include "reports/report_settings.h"

#include <stdexcept>

#include "common/paths.h"
#include "common/text_file.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"
#include "sheet/value.h"
#include "ui/failure.h"

namespace peltrix::reports {

std::vector<std::string> ReadLaboratoryFile(const ProgramFolder& folder, std::string_view name) {
  const std::filesystem::path file = folder.personalizedSettingFile(name);
  std::string bytes;
  try {
    bytes = sheet::readFileBytes(file.string(), 1u << 20);
  } catch (const sheet::FileError& e) {
    throw ui::StatementFailure(e.what());
  }
  std::string text;
  try {
    text = sheet::decodeText(bytes, 65001, file.string());
  } catch (const sheet::FileError&) {
    try {
      text = sheet::decodeText(bytes, 936, file.string());
    } catch (const sheet::FileError& e) {
      throw ui::StatementFailure(e.what());
    }
  }
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

namespace {

std::vector<std::string> linesOrNone(const ProgramFolder& folder, std::string_view name) {
  return ui::valueOr(std::vector<std::string>(), [&] { return ReadLaboratoryFile(folder, name); });
}

}  // namespace

std::vector<std::string> LaboratoryTextLines(const ProgramFolder& folder) {
  return linesOrNone(folder, "LaboratoryInformation.txt");
}

std::vector<std::string> UnreportedElementLines(const ProgramFolder& folder) {
  return linesOrNone(folder, "UnReportedEle.txt");
}

std::vector<std::string> ReadCoverLines(const ProgramFolder& folder) {
  const std::vector<std::string> lines = linesOrNone(folder, "SamplePreparation.txt");
  if (lines.empty()) return {};
  const double n = leadingNumber(lines[0]);
  const std::size_t count = n <= 0 ? 0 : n >= 50 ? 50 : static_cast<std::size_t>(n);
  std::vector<std::string> cover(count);
  for (std::size_t i = 0; i < count && i + 1 < lines.size(); ++i) cover[i] = lines[i + 1];
  return cover;
}

ChargingPrices ReadChargingPrices(const ProgramFolder& folder) {
  ChargingPrices p;
  // A missing file gives the defaults; one that cannot be read gives them too, and says why.
  std::error_code missing;
  if (!std::filesystem::exists(folder.personalizedSettingFile("ChargingPrices.txt"), missing)) return p;
  std::vector<std::string> lines;
  const bool read = ui::handleFailure([&] { lines = ReadLaboratoryFile(folder, "ChargingPrices.txt"); },
                                      [&](const std::exception& e) { p.problem = e.what(); });
  if (!read) return p;
  const char* what[] = {"the price per solution sample", "the price per laser sample"};
  double* price[] = {&p.solution, &p.laser};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i >= lines.size()) continue;
    // The first word of the line; a comment may follow it ("500  per solution sample").
    std::string field;
    if (const std::size_t b = lines[i].find_first_not_of(" \t"); b != std::string::npos) {
      const std::size_t e = lines[i].find_first_of(" \t", b);
      field = lines[i].substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    double v = 0;
    if (sheet::parseNumber(field, v) && v >= 0) {
      *price[i] = v;
    } else {
      p.problem += (p.problem.empty() ? "" : "; ") + std::string("line ") + std::to_string(i + 1) + " (\"" + lines[i] +
                   "\") is not " + what[i];
    }
  }
  return p;
}

}  // namespace peltrix::reports
