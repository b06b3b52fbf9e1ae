// The workbook of one report: a copy of the laboratory's template
// PersonalizedSetting/CommonReportModel.xlsx (the older .xls when the .xlsx
// cannot be used), opened in the run's spreadsheet and saved under the report's
// name in the report folder. The builders reach it through this object, never
// through "the active workbook", so that no step ever writes into, deletes
// sheets from or saves the calculation workbook or the template by mistake.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "reports/report_facts.h"
#include "ui/failure.h"

namespace peltrix::sheet {
class Workbook;
class Sheet;
}  // namespace peltrix::sheet

namespace peltrix::reports {

// A report that cannot be made: what failed, in words for the analyst.
class ReportFailure : public ui::StatementFailure {
 public:
  using ui::StatementFailure::StatementFailure;
};

// The sheets a finished report keeps (the isotope system's sheet is
// IsotopeSystem & " Isotope").
bool KeptReportSheet(std::string_view name, std::string_view isotopeSystem);

class ReportWorkbook {
 public:
  // A report workbook of the place: its spreadsheet, folders and name.
  explicit ReportWorkbook(ReportPlace place) : place_(std::move(place)) {}
  ~ReportWorkbook();  // closes the workbook when it is still open, unsaved
  ReportWorkbook(const ReportWorkbook&) = delete;
  ReportWorkbook& operator=(const ReportWorkbook&) = delete;

  // The template files in the place's program folder.
  std::filesystem::path templatePath() const;       // .../PersonalizedSetting/CommonReportModel.xlsx
  std::filesystem::path olderTemplatePath() const;  // .../CommonReportModel.xls

  // Opens a template file as a new workbook of the run's spreadsheet (the
  // file is only read). Throws ReportFailure naming the file and the reason.
  void open(const std::filesystem::path& templateFile);
  // Saves under the place's save folder / (its name + ".xlsx"); when that fails,
  // under its folder of a reopened workbook. A name that would leave its folder, or a
  // path that is one of the templates, is refused. Sets the name (fileName()) to the
  // saved workbook's name. Throws ReportFailure naming both attempts.
  void saveUnderReportName();
  // Saves again where it was saved (atomically); throws ReportFailure.
  void save();
  // Closes the workbook without saving.
  void close();

  bool isOpen() const { return book_ != nullptr; }
  sheet::Workbook& book();                 // std::logic_error when not open
  sheet::Sheet* sheet(std::string_view name);  // null when absent or not open
  const std::filesystem::path& savedPath() const { return saved_; }
  const std::filesystem::path& openedFrom() const { return openedFrom_; }
  // The report's name: the place's, then the saved workbook's.
  const std::string& fileName() const { return place_.fileName; }

 private:
  sheet::Workbook* book_ = nullptr;
  std::filesystem::path openedFrom_, saved_;
  ReportPlace place_;

  // Whether a workbook of the spreadsheet other than this one bears the name.
  bool otherWorkbookNamed(const std::string& name) const;
};

}  // namespace peltrix::reports
