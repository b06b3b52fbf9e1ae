// The builders of the report workbook, in the order the driver runs them:
// the laser report workbook (laser road) or the printed solution report
// (solution road), then the cover and the charging notice. Each works on the
// report workbook it is given and on the calculation workbook, never on
// "the active workbook". The builders that open and save the report workbook
// throw ReportFailure when that fails; every other statement that fails is
// noted in the report's step log and the builder goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/report_facts.h"
#include "reports/report_settings.h"
#include "reports/report_workbook.h"

namespace peltrix::sheet {
class Workbook;
class Sheet;
}  // namespace peltrix::sheet

namespace peltrix::reports {

// FormatLaserReportWorkbook: "Report" of a laser run into the template's
// "TraceEle" (values and formats; the four Pb isotope columns merged into one
// total-Pb column; "std"/"Rep" marks and a filter), the U-Th-Pb "Age" sheet,
// or the isotope-ratio sheet (IsotopeSystem & " Isotope"); saved under the
// report's name. The tables print on the paper `paperSize` (the file
// format's number), each under its title, readable and whole on every page
// (reports/printed_pages.h); the blocks and columns of element contents that
// an isotope-ratio or U-Th-Pb run without element reference material did not
// calibrate are left out, with a line that says why.
// The four ratio names of a U-Th-Pb "Age" sheet go into `out`.
void FormatLaserReportWorkbook(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out,
                               int paperSize);

// FormatPrintedReport: the template saved under the report's name, the
// "Information" block into "CoverInformation", the table of "LastReport"
// into the printed sheet "Report" (marks "R" of the reported element rows,
// the unreported ones filtered out, frozen panes, page set-up with header and
// footers).
// The corner of the printed table goes into `out`.
void FormatPrintedReport(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out);

// FormatCoverAndDirection: the cover (switch "Format Report Cover"), the cover
// data of "CoverInformation" (then hidden), the cover's formulas turned into values.
// Its facts: the inputs and what the report found so far (`found`, where its
// failed statements are noted).
void FormatCoverAndDirection(ReportWorkbook& report, const ReportInputs& in, ReportResult& found);

// MakeChargingNotice: the sheet "ChargingNotice" filled (switch "Format
// Charging Notice") or removed.
void MakeChargingNotice(ReportWorkbook& report, const ChargingPrices& prices, const ReportInputs& in,
                        const ReportResult& found);

// The "std"/"Rep" mark of the laser result rows (R1C1, in column A): "std"
// for a row whose name (column C, the isotope standard's with its mark "std"
// or "QCS" in the contents block) is one of this run's standards, else "Rep".
// A reference material the run did not calibrate with (a secondary zircon
// measured as a sample) is a sample of the run.
std::string MarkFormula(const std::vector<std::string>& runStandards);
// The standards of the laser run, by the sample names of their analyses
// ("Information" rows 101 on): the element reference materials it calibrates
// on ("EleSTD"), its isotope standard in force and its element QC material.
std::vector<std::string> RunStandardNames(sheet::Workbook& calc, const ReportInputs& in);
// The laser run's samples: the analyses that are none of its standards.
long long CountLaserSamples(sheet::Workbook& calc, const ReportInputs& in);

// The method of a laser report from its run, printed on the cover's second
// page under the template's lines on the technique (from row
// kFirstMethodRow): what the isotope ratios of an isotope-ratio or U-Th-Pb run
// were calibrated against (the isotope standard in force) and the run's other
// isotope reference materials (measured as secondary reference materials), or
// that they were not calibrated; what the element contents were calibrated
// against (the element reference materials `elementMaterials`), or that they
// were not, and why; and every reference material of the run ("此次分析共测定N份
// 标准物质：…"). Each statement in Chinese, then in English.
inline constexpr std::int32_t kFirstMethodRow = 43;
std::vector<std::string> LaserMethodLines(const ReportInputs& in, const std::vector<std::string>& elementMaterials);

// The report titles by data kind.
std::string ReportTitle(bool solution);          // "ICP-MS分析报告" / "LA-ICP-MS分析报告"
std::string CoverTitle(bool solution);           // "ICP-MS分析报告" / "LA-ICP-MS/LA-MC-ICP-MS分析报告"
std::string ChargingNoticeTitle(bool solution);  // "ICP-MS分析收费通知单" / "LA-ICP-MS分析收费通知单"

}  // namespace peltrix::reports
