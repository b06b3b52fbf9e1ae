// How a saved result prints: every sheet on the laboratory's paper; its
// visible sheets' print areas cover what a reader takes from them and no
// empty page: "Report" its results (without the figures' data), each laser
// result block from a page of its own, the name columns on every page across;
// "Information" the run's facts and the analysis list; the chart sheets each
// on one page (sheet/chart_print.h). Set up anew at every save.
#pragma once

#include <cstdint>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::reports {

enum class ResultLayout {
  None,      // no results in "Report" yet
  Solution,  // one table: three heading rows, an analysis a row
  Ratios,    // laser isotope ratios: two heading rows, an analysis a row
  Blocks,    // laser contents, U-Th-Pb, inclusions: result blocks one under another
};

struct ResultPagesInputs {
  int paperSize = 9;                  // the file format's number (9 A4, 1 Letter)
  ResultLayout layout = ResultLayout::None;
  std::int32_t analyses = 0;          // N
  std::int32_t blocks = 0;            // Blocks: the result blocks, blockRows rows each from row 1
  std::int32_t blockRows = 0;
  std::int32_t lastResultRow = 0;     // Blocks: the last row of the results (the legend of the marks)
  std::int32_t firstFigureDataRow = 0;  // the first row of the figures' data (not printed); 0: none
  bool landscape = true;
};

void SetUpResultPages(sheet::Workbook& wb, const ResultPagesInputs& in);

}  // namespace peltrix::reports
