// Printing the charts of a worksheet on one page.
#pragma once

#include "sheet/function_api.h"

namespace peltrix::sheet {

class Sheet;
struct SheetDecor;

// The cells that the charts of a worksheet cover, from A1 to the cell under
// the farthest chart corner; row2 0 when the sheet has no chart.
CellRect chartsCellArea(const SheetDecor& d);

// The charts of a worksheet printed on one page: landscape on the paper
// `paperSize` (the file format's number: 9 A4, 1 Letter), with narrow
// margins, centred across, the print area over the charts (none while the
// sheet is hidden, which a spreadsheet would print all the same), fitted to
// one page. A sheet without charts is left as it is.
void printChartsOnOnePage(Sheet& s, int paperSize = 9);

}  // namespace peltrix::sheet
