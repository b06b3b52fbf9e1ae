/*
 * Copies values out of the calculation workbook into new one-sheet workbooks and saves them, and
 * appends single-pulse rows to a sheet of the calculation workbook. Each export runs its body
 * through `exported`, which turns any exception into a warning message and an empty path. The body
 * fills an ExportBook and passes it to saveExport, which tries the save folder and then the
 * reopened folder. ExportBook's destructor closes the new workbook whether or not the save
 * succeeded.
 */
#include "reports/exports.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include "common/own_message.h"
#include "common/paths.h"
#include "common/talk.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "reports/detail.h"
#include "sheet/io/files.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace fs = std::filesystem;

namespace peltrix::reports {

using detail::sheetOf;
using sheet::kMaxCols;
using sheet::kMaxRows;

namespace {

// A new workbook of the run's spreadsheet with one sheet, closed (unsaved
// when not saved) at the end of the object's life.
class ExportBook {
 public:
  explicit ExportBook(sheet::Application* spreadsheet) {
    if (spreadsheet == nullptr) throw ui::StatementFailure("the spreadsheet of the run is not open");
    app_ = spreadsheet;
    book_ = &app_->addWorkbook();
    book_->addSheet("Sheet1");
  }
  // Closing in the destructor means a throw anywhere after construction still leaves no new
  // workbook open.
  ~ExportBook() { app_->closeWorkbook(*book_); }
  // Copying is deleted so that exactly one object closes the workbook.
  ExportBook(const ExportBook&) = delete;
  ExportBook& operator=(const ExportBook&) = delete;
  sheet::Workbook& book() { return *book_; }
  sheet::Sheet& sheet() { return book_->sheetAt(0); }

 private:
  sheet::Application* app_;
  sheet::Workbook* book_;
};

// Saves into SaveFolder, else into ReopenedWorkbookFolder; throws naming both tries.
fs::path saveExport(const ExportInputs& in, sheet::Workbook& wb, const std::string& file) {
  std::string why;
  // The save folder is tried first and empty folders are skipped. Each failure appends its reason
  // to `why`, separated by "; ".
  for (const fs::path* folder : {&in.saveFolder, &in.reopenedFolder}) {
    if (folder->empty()) continue;
    try {
      const fs::path target = fileInFolder(*folder, file);
      sheet::saveWorkbook(wb, target.string(), sheet::FileFormat::Xlsx);
      // The saved message is only shown after the workbook has actually been written.
      in.talk->inform(ownMessage(in.savedMessage, target.string()), in.title);
      return target;
    } catch (const sheet::FileError& e) {
      why += (why.empty() ? "" : "; ") + e.path() + ": " + e.reason();
    } catch (const ui::InputFailure& e) {
      why += (why.empty() ? "" : "; ") + std::string(e.what());
    }
  }
  // This throw is reached only when no folder took the file. With both folders empty, `why` is
  // still empty and the message says no folder is set.
  throw ui::StatementFailure(why.empty() ? "no export folder is set" : why);
}

// The file an export wrote, or an empty path after the message that names why it
// could not be written (the calculation stays open).
fs::path exported(const ExportInputs& in, const std::string& what, const std::function<fs::path()>& write) {
  fs::path file;
  // If `write` throws, `file` stays default-constructed, so callers see an empty path after the
  // warning.
  ui::handleFailure([&] { file = write(); },
                    [&](const std::exception& e) {
                      in.talk->notice(what + " could not be exported: " + e.what() + "\nThe calculation stays open.",
                                      MsgStyle::OKWarning, in.title);
                    });
  return file;
}


// The calculation workbook of the inputs; a failure that says so when none is open.
sheet::Workbook& calculationOf(const ExportInputs& in) {
  if (in.calculation == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *in.calculation;
}

}  // namespace

fs::path ExportSignalIntensity(const ExportInputs& in) {
  return exported(in, "The signal intensities", [&]() -> fs::path {
    sheet::Workbook& calc = calculationOf(in);
    sheet::Sheet& info = sheetOf(calc, "Information");
    sheet::Sheet& calculation = sheetOf(calc, "Calculation");
    const long long N = in.analyses;
    const long long blocks = in.blocks;
    // With 3 blocks and N = 10 analyses, rows 1 to 42 are taken.
    const std::int32_t lastRow = static_cast<std::int32_t>(blocks * (N + 4));
    if (lastRow < 1) throw ui::StatementFailure("the run has no analyses");

    // The internal standard is blanked while the rows are taken, and comes back
    // whatever happens.
    struct Blanked {
      struct Kept {
        frame::CellId id;
        bool formula;
        std::string text;
        sheet::Value value;
      };
      sheet::Sheet& info;
      sheet::Application* spreadsheet;
      std::vector<Kept> kept;
      Blanked(sheet::Sheet& s, sheet::Application* app) : info(s), spreadsheet(app) {
        for (frame::CellId id : {frame::CellId::ExportBlankedCell, frame::CellId::InternalStandard}) {
          const frame::FrameCell& c = frame::frameCell(id);
          const bool formula = s.hasFormula(c.row, c.col);
          // A formula cell keeps its formula text; any other cell keeps its value, so the restore
          // can write back the right kind.
          kept.push_back({id, formula, s.formula(c.row, c.col), formula ? sheet::Value() : s.value(c.row, c.col)});
        }
        for (const Kept& k : kept) {
          const frame::FrameCell& c = frame::frameCell(k.id);
          // The cells are cleared only after both have been kept, and then recalculated, so the
          // copied Calculation values are computed without the internal standard.
          info.clearContents(sheet::CellRect{c.row, c.col, c.row, c.col});
        }
        recalculate();
      }
      ~Blanked() {
        for (const Kept& k : kept) {
          // Each restore ignores its own failure, so one failing cell does not keep the other from
          // coming back.
          ui::ignoreFailure([&] {
            if (k.formula) frame::writeFormula(info, k.id, k.text);
            else frame::writeCell(info, k.id, k.value);
          });
        }
        recalculate();
      }
      void recalculate() {
        if (spreadsheet != nullptr) spreadsheet->calculate();
      }
    };
    // Blanked lives only inside this lambda, so the cells are restored right after the copy (or
    // when copyCells throws), before the export workbook exists.
    sheet::CopiedCells copy = [&] {
      Blanked blanked(info, in.spreadsheet);
      return sheet::copyCells(calculation.cells(1, 1, lastRow, kMaxCols));
    }();

    ExportBook out(in.spreadsheet);
    sheet::Sheet& s = out.sheet();
    sheet::paste(copy, s.cell(1, 1), sheet::PasteOptions{sheet::PasteType::Values});
    // Each label goes in column B on the third row of its block. With N = 10, the blocks start at
    // rows 1, 15 and 29, so the labels fall on rows 3, 17 and 31.
    s.setValue(3, 2, Variant("Signal intensity"));
    s.setValue(static_cast<std::int32_t>(N + 7), 2, Variant("1 sigma"));
    s.setValue(static_cast<std::int32_t>(2 * N + 11), 2, Variant("Blank"));
    s.clearContents(sheet::CellRect{1, 4, kMaxRows, 4});
    s.clearContents(sheet::CellRect{3, 1, 3, 1});
    return saveExport(in, out.book(), in.runName + "_Intensity.xlsx");
  });
}

int SaveOneSPData(sheet::Workbook& calc, int summaryRow, int lastRow) {
  const std::int32_t row = summaryRow;
  // A summary row below 1 means no analysis is active.
  if (row < 1) throw ui::StatementFailure("no analysis is active");
  sheet::Sheet& sum = sheetOf(calc, "SPDataSum");
  // Because the new row is lastRow + 1, refusing lastRow ≥ 5000 caps SPDataSum at row 5000. For
  // example, lastRow 4999 writes row 5000.
  if (lastRow >= 5000) throw ui::StatementFailure("\"SPDataSum\" is full (rows 6 to 5000)");
  const int next = lastRow + 1;
  // The whole row is pasted as values, so formulas in ElementSummary are not carried over.
  sheet::pasteSpecial(sheetOf(calc, "ElementSummary").cells(row, 1, row, kMaxCols), sum.cell(next, 1),
                      sheet::PasteOptions{sheet::PasteType::Values});
  return next;
}

fs::path ExportLastSPReport(const ExportInputs& in) {
  return exported(in, "The single pulse data", [&]() -> fs::path {
    sheet::Sheet& sum = sheetOf(calculationOf(in), "SPDataSum");
    ExportBook out(in.spreadsheet);
    const sheet::CellRect used = sum.usedRange();
    // An empty SPDataSum exports a blank sheet. Otherwise the paste starts at A1 and runs to the
    // used range's far corner, so leading empty rows and columns are kept.
    if (used.rows() > 0)
      sheet::pasteSpecial(sum.cells(1, 1, used.row2, used.col2), out.sheet().cell(1, 1),
                          sheet::PasteOptions{sheet::PasteType::Values});
    return saveExport(in, out.book(), in.runName + "_SPDData.xlsx");
  });
}

}  // namespace peltrix::reports
