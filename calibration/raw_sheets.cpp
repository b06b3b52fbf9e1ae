#include "calibration/raw_sheets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <set>
#include <stdexcept>

#include "frame/formula_text.h"
#include "calibration/workbook_sheets.h"
#include "frame/cell_map.h"
#include "frame/sheet_cells.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;

namespace {

using sheet::Sheet;

std::int32_t rawI32(long long v) { return static_cast<std::int32_t>(v); }

// The distance of the stored copy from its source: 110 columns, or more when
// the rows already use the columns there.
long long storedOffset(Sheet& calc, long long firstRow, long long lastRow, long long lastSourceCol) {
  long long used = 0;
  const sheet::CellRect r = calc.usedRange();
  if (r.rows() > 0 && r.col2 >= 115) {
    for (long long row = firstRow; row <= lastRow; ++row)
      for (long long c = r.col2; c >= 115; --c)
        if (calc.hasFormula(rawI32(row), rawI32(c)) || !variantIsBlank(calc.value(rawI32(row), rawI32(c)))) {
          used = std::max(used, c);
          break;
        }
  }
  // The copy of E..lastSourceCol must start right of every used column and
  // right of its own source.
  long long offset = 110;
  if (used >= 5 + offset) offset = used + 1 - 5;
  if (5 + offset <= lastSourceCol) offset = lastSourceCol + 1 - 5;
  return offset;
}

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Whether a formula text refers to the sheet: "Name!" or "'Name'!" (a doubled
// apostrophe inside the quotes), not as the tail of a longer name.
bool refersTo(const std::string& formula, const std::string& name) {
  std::string quoted = "'";
  for (char c : name) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  quoted += "'!";
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string f = lower(formula);
  for (const std::string& needle : {lower(quoted), lower(name + "!")}) {
    for (std::size_t at = f.find(needle); at != std::string::npos; at = f.find(needle, at + 1)) {
      if (needle[0] == '\'' || at == 0 || !nameChar(f[at - 1])) return true;
    }
  }
  return false;
}

// Every formula of the sheet in rows from..to (all rows when to is 0) that
// reads one of the sheets becomes the value it shows.
void freezeReferences(Sheet& s, const std::vector<std::string>& names, long long from = 1, long long to = 0) {
  const sheet::CellRect used = s.usedRange();
  if (used.rows() == 0) return;
  const long long r1 = std::max<long long>(from, used.row1);
  const long long r2 = to > 0 ? std::min<long long>(to, used.row2) : used.row2;
  for (long long r = r1; r <= r2; ++r)
    for (long long c = used.col1; c <= used.col2; ++c) {
      if (!s.hasFormula(rawI32(r), rawI32(c))) continue;
      const std::string f = s.formula(rawI32(r), rawI32(c));
      if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return refersTo(f, n); }))
        s.setValue(rawI32(r), rawI32(c), s.value(rawI32(r), rawI32(c)));
    }
}

}  // namespace

bool IsCoreSheet(const std::string& name) {
  static const std::array<const char*, 13> kCore = {
      "Information",     "Calculation",    "R.V.",       "Calibration", "Figures", "Report",   "ForFigure",
      "SignalSelection", "ElementSummary", "CaliFigure", "LastReport",  "AllBK",   "SPDataSum"};
  return std::any_of(kCore.begin(), kCore.end(), [&](const char* c) {
    return sheet::textEqualsIgnoreCase(c, name);
  });
}

std::vector<std::string> RawDataSheets(sheet::Workbook& book) {
  Sheet& info = requiredSheet(book, "Information");
  std::vector<std::string> out;
  for (int a = 1; a <= 5000; ++a) {
    if (variantIsBlank(info.value(frame::analysisRow(a), frame::analysis_columns::kSheetName))) break;
    const std::string name = info.text(frame::analysisRow(a), frame::analysis_columns::kSheetName);
    if (IsCoreSheet(name) || book.sheet(name) == nullptr) continue;
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  return out;
}

RawSheetDeletion DeleteRawDataSheets(sheet::Workbook& book, int summaryBlocks) {
  Sheet& calc = requiredSheet(book, "Calculation");
  const long long N = num(frame::readCell(book, frame::CellId::AnalysisNum));
  const long long n = num(frame::readCell(book, frame::CellId::IsotopeNum));
  if (N > std::numeric_limits<int>::max() || n > std::numeric_limits<int>::max())
    throw ui::StatementFailure("overflow: the workbook's count of analyses or channels is beyond a whole number");
  if (N < 1 || n < 1) throw ui::StatementFailure("the workbook holds no analyses to keep");
  const std::vector<std::string> names = RawDataSheets(book);

  // The stacked blocks of "Calculation": three, six in inclusion runs.
  const long long BO = N + 4;
  const long long blocks = std::max<long long>(3, summaryBlocks);
  const long long lastRow = blocks * BO - 1;

  // Freeze the header rows and the blocks.
  {
    const sheet::CellRect used = calc.usedRange();
    const sheet::Range rows = calc.cells(1, 1, rawI32(lastRow), std::max<std::int32_t>(used.col2, 1));
    sheet::PasteOptions values;
    values.type = sheet::PasteType::Values;
    sheet::pasteSpecial(rows, rows, values);
  }

  // The stored copy of the values, and the renormalisation on it: every row is
  // divided by the internal-standard element's value of its analysis' signal
  // row (block 0), so that the signal, its uncertainty and the background
  // uncertainty keep the one divisor they were normalised by.
  namespace cc = frame::calculation_columns;
  const std::int32_t first = frame::calculation_rows::kFirstAnalysisRow;
  const long long offset = storedOffset(calc, first, lastRow, n + 8);
  {
    sheet::PasteOptions values;
    values.type = sheet::PasteType::Values;
    sheet::pasteSpecial(calc.cells(first, cc::kFirstChannel, rawI32(lastRow), rawI32(n + 8)),
                        calc.cells(first, rawI32(cc::kFirstChannel + offset), rawI32(lastRow), rawI32(n + 8 + offset)),
                        values);
  }
  const std::string divisor = frame::colR1C1(cc::kInternalStd);
  // The copy of the channel's own column, offset columns right of it.
  const std::string copied = frame::colOffsetR1C1(rawI32(offset));
  for (long long k = 0; k < blocks; ++k) {
    const long long r1 = first + k * BO, r2 = r1 + N - 1;
    const frame::RowPart signalRow = frame::rowOffset(rawI32(-k * BO));  // the analysis' signal row
    const std::string window = frame::r1c1(signalRow, frame::colOffset(rawI32(offset + 1)), signalRow,
                                           frame::colOffset(rawI32(offset + 101)));
    const std::string index = frame::ref(frame::CellId::InternalStdIndex);
    putFormula(calc, r1, cc::kInternalStd, r2, cc::kInternalStd,
               "=IF(ISERROR(INDEX(" + window + "," + index + "))=TRUE,1,INDEX(" + window + "," + index + "))");
    putFormula(calc, r1, cc::kFirstChannel, r2, n + 4,
               fx("=IF(ISERROR({}/{})=TRUE,\"\",{}/{})", copied, divisor, copied, divisor));
  }

  // Every other formula that reads an analysis sheet keeps the value it shows.
  for (int i = 0; i < book.sheetCount(); ++i) {
    Sheet& s = book.sheetAt(i);
    if (std::find(names.begin(), names.end(), s.name()) != names.end()) continue;
    if (&s == &calc)
      freezeReferences(s, names, lastRow + 1);
    else
      freezeReferences(s, names);
  }

  for (const std::string& name : names) {
    Sheet* s = book.sheet(name);
    if (s == nullptr) continue;
    s->setVisibility(sheet::Visibility::Visible);
    book.removeSheet(*s);
  }
  frame::writeCell(book, frame::CellId::RawSheetsDeleted, Variant("DELRaw"));
  return {names, static_cast<int>(N), static_cast<int>(n)};
}

bool RawDataSheetsDeleted(sheet::Workbook& book) {
  return variantEquals(frame::readCell(book, frame::CellId::RawSheetsDeleted), Variant("DELRaw"));
}

}  // namespace peltrix::calibration
