#include "reports/report_workbook.h"

#include <array>
#include <system_error>

#include "common/paths.h"
#include "common/variant.h"
#include "sheet/io/files.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace fs = std::filesystem;

namespace peltrix::reports {

namespace {

bool samePath(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(a, ec1), cb = fs::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a.lexically_normal() == b.lexically_normal();
  return ca == cb;
}

}  // namespace

bool KeptReportSheet(std::string_view name, std::string_view isotopeSystem) {
  static constexpr std::array<std::string_view, 7> kKept = {"ChargingNotice", "Cover",           "Report",  "Age",
                                                            "TraceEle",       "CoverInformation", "Contract"};
  for (std::string_view k : kKept)
    if (name == k) return true;
  return !isotopeSystem.empty() && name == std::string(isotopeSystem) + " Isotope";
}

ReportWorkbook::~ReportWorkbook() { close(); }

fs::path ReportWorkbook::templatePath() const {
  return place_.programFolder.personalizedSettingFile("CommonReportModel.xlsx");
}
fs::path ReportWorkbook::olderTemplatePath() const {
  return place_.programFolder.personalizedSettingFile("CommonReportModel.xls");
}

void ReportWorkbook::open(const fs::path& templateFile) {
  close();
  if (place_.spreadsheet == nullptr) throw ReportFailure("the spreadsheet of the run is not open");
  ui::handleFailure([&] { book_ = &sheet::openWorkbook(*place_.spreadsheet, templateFile.string()); },
                    [&](const std::exception& e) {
                      throw ReportFailure("the report template " + templateFile.string() +
                                          " cannot be opened: " + ui::failureReason(e));
                    });
  openedFrom_ = templateFile;
  saved_.clear();
}

void ReportWorkbook::saveUnderReportName() {
  const std::string name = place_.fileName;
  const std::string file = name + ".xlsx";
  std::string why;
  auto attempt = [&](const fs::path& folder) -> bool {
    if (folder.empty()) return false;
    fs::path target;
    try {
      target = fileInFolder(folder, file);
    } catch (const ui::InputFailure& e) {
      why += (why.empty() ? "" : "; ") + std::string(e.what());
      return false;
    }
    if (samePath(target, templatePath()) || samePath(target, olderTemplatePath())) {
      why += (why.empty() ? "" : "; ") + target.string() + " is the report template, which is never written";
      return false;
    }
    try {
      sheet::saveWorkbook(book(), target.string(), sheet::FileFormat::Xlsx);
    } catch (const sheet::FileError& e) {
      why += (why.empty() ? "" : "; ") + e.path() + ": " + e.reason();
      return false;
    }
    saved_ = target;
    return true;
  };
  if (name.empty()) throw ReportFailure("the report has no file name");
  if (sheet::textEqualsIgnoreCase(file, place_.calculationWorkbook) ||
      sheet::textEqualsIgnoreCase(name, place_.calculationWorkbook))
    throw ReportFailure("the report file name \"" + name + "\" is the name of the calculation workbook");
  if (!attempt(place_.saveFolder) && !attempt(place_.reopenedFolder)) {
    if (why.empty()) why = "no report folder is set";
    throw ReportFailure("the report could not be saved: " + why);
  }
  // The workbook now bears the file's name, unless another open workbook of
  // the spreadsheet bears it already (that one keeps its own).
  if (!otherWorkbookNamed(file)) book().setName(file);
  place_.fileName = book().name();
}

void ReportWorkbook::save() {
  if (saved_.empty()) throw ReportFailure("the report workbook has not been saved under its name yet");
  try {
    sheet::saveWorkbook(book(), saved_.string(), sheet::FileFormat::Xlsx);
  } catch (const sheet::FileError& e) {
    throw ReportFailure("the report could not be saved: " + e.path() + ": " + e.reason());
  }
}

void ReportWorkbook::close() {
  if (book_ == nullptr) return;
  if (place_.spreadsheet != nullptr) {
    for (std::size_t i = 0; i < place_.spreadsheet->workbookCount(); ++i)
      if (&place_.spreadsheet->workbookAt(i) == book_) {
        place_.spreadsheet->closeWorkbook(*book_);
        break;
      }
  }
  book_ = nullptr;
}

bool ReportWorkbook::otherWorkbookNamed(const std::string& name) const {
  if (place_.spreadsheet == nullptr) return false;
  const sheet::Workbook* other = place_.spreadsheet->workbook(name);
  return other != nullptr && other != book_;
}

sheet::Workbook& ReportWorkbook::book() {
  if (book_ == nullptr) throw std::logic_error("no report workbook is open");
  return *book_;
}

sheet::Sheet* ReportWorkbook::sheet(std::string_view name) { return book_ == nullptr ? nullptr : book_->sheet(name); }

}  // namespace peltrix::reports
