// The report template shipped in PersonalizedSetting/CommonReportModel.xlsx,
// built here so that it can be made again (peltrix-report-template writes
// it). A laboratory edits its copy (texts, fonts, page set-up); the report
// steps need only its sheet names and the cells below.
//
//   CoverSol, CoverLal  the solution and the laser cover (A1:M55 printed): the
//                       laboratory, the report title and the facts of the job
//                       from "CoverInformation"; H15 the owner; rows 31 on the
//                       solution cover's lines; A40 to A42 the laser cover's
//                       method (the technique), rows 43 on what the run
//                       calibrated against (written by the report)
//   TraceEle            the result table ("Report" of a solution report)
//   Age                 the U-Th-Pb ages of a laser report
//   ChargingNotice      the charging notice (A1:I66 printed; K8:N8 the count,
//                       the analyses per sample, the unit price and the amount)
//   Contract            the laboratory's terms (never written)
//   CoverInformation    B1 to B11 the facts of the job; rows 21 to 69 the
//                       "Information" rows 1 to 49 of the calculation workbook
#pragma once

#include <string>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::reports {

// Adds the template's sheets to an empty workbook.
void BuildReportTemplate(sheet::Workbook& wb);
// Builds the template and writes it to a file (atomically).
void WriteReportTemplate(const std::string& path);

}  // namespace peltrix::reports
