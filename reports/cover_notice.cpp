// The cover of the report and the charging notice.
#include <algorithm>
#include <string>
#include <vector>

#include "common/services.h"
#include "common/variant.h"
#include "frame/sheet_cells.h"
#include "results/content_basis.h"
#include "reports/detail.h"
#include "reports/printed_pages.h"
#include "reports/report_facts.h"
#include "reports/report_builders.h"
#include "reports/report_settings.h"
#include "sheet/decor.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::reports {

using detail::putText;
using detail::sheetOf;
using sheet::CellRect;
using sheet::Sheet;

namespace {

// Removing a sheet the template lacks does nothing, so callers need not check for it first.
void removeSheet(ReportWorkbook& report, const char* name) {
  if (Sheet* s = report.sheet(name)) report.book().removeSheet(*s);
}

// The names of a comma-separated list.
std::vector<std::string> listNames(const std::string& list) {
  std::vector<std::string> names;
  // An empty list gives no names. Otherwise `at` may reach list.size(), so a trailing comma adds a
  // final empty name: "A," gives "A" and "". Names are not trimmed, so "A, B" gives "A" and " B".
  for (std::size_t at = 0; !list.empty() && at <= list.size();) {
    // A missing comma (npos) is clamped to the list's length, so the last piece runs to the end.
    // For "A,B", the second pass finds none, takes "B" and leaves `at` at 4, which ends the loop.
    const std::size_t comma = std::min(list.find(',', at), list.size());
    names.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

// Names joined as Chinese lists them ("A、B、C") and as English does ("A, B and C").
std::string chineseList(const std::vector<std::string>& names) {
  std::string out;
  // The separator goes before every name but the first. An empty first name leaves `out` empty, so
  // the next name gets no separator.
  for (const std::string& n : names) out += (out.empty() ? "" : "、") + n;
  return out;
}
// Traced for {A, B, C}: i=0 gives "A", i=1 adds ", B" and the last adds " and C". Two names give
// "A and B", one name stands alone, and none gives an empty text.
std::string englishList(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

// Every method line starts with this indent, in both languages.
constexpr const char* kIndent = "    ";

}  // namespace

// The result comes in pairs, a Chinese line then its English twin. Isotope calibration comes first
// (only for age or isotope-ratio calculations), then element contents, then the run's full list of
// reference materials.
std::vector<std::string> LaserMethodLines(const ReportInputs& in, const std::vector<std::string>& elementMaterials) {
  std::vector<std::string> lines;
  // Ages are always reported as U-Pb; ratio reports name their own isotope system.
  const bool ages = in.calculationType == ProDataType::LaserIsotopeAge;
  const bool ratios = isIsoRatioTypeOf(in.calculationType, in.isotopeSystem);
  if (ages || ratios) {
    const std::string system = ages ? "U-Pb" : std::string(kindText(in.isotopeSystem));
    // The QC isotope counts as the run's own only if it appears among the isotope standards,
    // letter case aside.
    const bool ofTheRun = std::any_of(in.isotopeStandards.begin(), in.isotopeStandards.end(),
                                      [&](const std::string& m) { return sheet::textEqualsIgnoreCase(m, in.qcIsotope); });
    const bool calibrated = ofTheRun && in.isotopeRatiosCalibrated;
    using Calibration = ReportInputs::IsotopeCalibration;
    // There are four cases. Calibration on but set to none means standards measured alongside;
    // calibrated means external or drift-only on the QC isotope; QC of the run but not calibrated
    // means the run skipped it; otherwise the QC is absent or empty.
    if (calibrated && in.isotopeCalibration == Calibration::None) {
      // The isotope settings leave the ratios as measured: the standards were analysed beside them.
      const std::vector<std::string>& all = in.isotopeStandards;
      lines.push_back(kIndent + system + "同位素比值为测量值，未以标准物质外标校正；" + chineseList(all) +
                      "作为标准物质测定。");
      lines.push_back(kIndent + system +
                      " isotope ratios are as measured, not calibrated against a reference material (the isotope "
                      "settings leave the calibration off); " +
                      englishList(all) +
                      (all.size() == 1 ? " was analysed as a reference material." : " were analysed as reference materials."));
    } else if (calibrated) {
      // Every standard other than the QC isotope is described as a secondary (monitor) material.
      // When none remain, that clause is left out.
      std::vector<std::string> others;
      for (const std::string& m : in.isotopeStandards)
        if (!sheet::textEqualsIgnoreCase(m, in.qcIsotope)) others.push_back(m);
      // Drift-only calibration changes the wording only, not which materials are listed.
      const bool driftOnly = in.isotopeCalibration == Calibration::DriftOnly;
      lines.push_back(kIndent + system + "同位素比值以标准物质" + in.qcIsotope +
                      (driftOnly ? "校正仪器漂移，未经其参考值外标校正" : "外标校正") +
                      (others.empty() ? "" : "，" + chineseList(others) + "作为监控样测定") + "。");
      lines.push_back(kIndent + system +
                      (driftOnly ? " isotope ratios were corrected for the instrument's drift on the reference material " +
                                       in.qcIsotope + ", not calibrated against its reference values"
                                 : " isotope ratios were calibrated against the reference material " + in.qcIsotope) +
                      (others.empty() ? ""
                                      : "; " + englishList(others) +
                                            (others.size() == 1 ? " was analysed as a secondary reference material"
                                                                : " were analysed as secondary reference materials")) +
                      ".");
    } else if (ofTheRun) {
      // The run went on without calibrating on a standard (one named without its line in the isotope
      // reference table), its own isotope reference material kept in force for its mark.
      lines.push_back(kIndent + system + "同位素比值未经校正（为测量值）：本次分析未以同位素标准物质校正（原因见结果的注释）。");
      lines.push_back(kIndent + system +
                      " isotope ratios were not calibrated (as measured): the run went on without calibrating them "
                      "against an isotope standard (the notes of the results say why).");
    } else {
      // With no QC isotope named, the sentence ends without a reason.
      const bool named = !in.qcIsotope.empty();
      lines.push_back(kIndent + system + "同位素比值未经校正（为测量值）" +
                      (named ? "：" + in.qcIsotope + "不是本次分析的同位素标准物质" : std::string()) + "。");
      lines.push_back(kIndent + system + " isotope ratios were not calibrated (as measured)" +
                      (named ? ": " + in.qcIsotope + " is no isotope reference material of this run" : std::string()) +
                      ".");
    }
  }
  // Fewer than two element standards, or no listed materials, give the fixed no-material reason.
  // Otherwise the reason comes from `contentsWithoutBasis`, and an empty reason means the contents
  // were calibrated.
  const bool noElementMaterial = in.elementStandards <= 1 || elementMaterials.empty();
  const std::string whyNot = noElementMaterial ? results::kNoElementReferenceMaterial : in.contentsWithoutBasis;
  if (whyNot.empty()) {
    lines.push_back(kIndent + std::string("元素含量以标准物质") + chineseList(elementMaterials) + "外标校正。");
    // "materials" is plural unless exactly one is named.
    lines.push_back(kIndent + std::string("Element contents were calibrated against the reference material") +
                    (elementMaterials.size() == 1 ? " " : "s ") + englishList(elementMaterials) + ".");
  } else if (!ratios) {
    // An isotope-ratio report holds no contents it did not calibrate: nothing to say of them.
    lines.push_back(kIndent + std::string("元素含量未经校正：") +
                    (noElementMaterial ? "本次分析未测定元素含量标准物质。"
                                       : "缺少校正基准（内标元素，或归一化至100%所需的主量元素）。"));
    // The English line carries the reason text itself, while the Chinese line picks one of two
    // fixed texts depending on `noElementMaterial`.
    lines.push_back(kIndent + std::string("Element contents were not calibrated: ") + whyNot + ".");
  }
  // Every reference material of the run.
  std::vector<std::string> all = elementMaterials;
  // Element materials come first, then each isotope standard not already listed (letter case
  // aside). The order is kept and no name appears twice.
  for (const std::string& m : in.isotopeStandards)
    if (std::none_of(all.begin(), all.end(), [&](const std::string& a) { return sheet::textEqualsIgnoreCase(a, m); }))
      all.push_back(m);
  if (!all.empty()) {
    std::string list;
    // The Chinese list uses bare commas, not the "、" list.
    for (const std::string& m : all) list += (list.empty() ? "" : ",") + m;
    lines.push_back(kIndent + std::string("此次分析共测定") + std::to_string(all.size()) + "份标准物质：" + list + ".");
    lines.push_back(kIndent + std::string("The run measured ") + std::to_string(all.size()) + " reference material" +
                    (all.size() == 1 ? "" : "s") + ": " + englishList(all) + ".");
  }
  return lines;
}

// Opens the cover template for the report type ("CoverSol" or "CoverLal"), fills it, renames it
// "Cover" and sets its page. It then fills "CoverInformation", freezes the cover's cells to values
// and hides the information sheet. Failing statements are noted in `found.failures` and the work
// goes on.
void FormatCoverAndDirection(ReportWorkbook& report, const ReportInputs& in, ReportResult& found) {
  detail::StepLog log(found.failures);
  setProgress("Format cover and direction for the REPORT");
  const std::vector<std::string> lines = ReadCoverLines(in.place.programFolder);
  // Lines are counted from 1. An index past the file's lines yields empty text, which `putText`
  // turns into a cleared cell.
  const auto line = [&](std::size_t i) { return i >= 1 && i <= lines.size() ? lines[i - 1] : std::string(); };
  const bool solution = in.solution;
  Sheet* info = report.sheet("CoverInformation");
  const std::string standardList = found.standardList;

  if (in.formatReportCover) {
    if (info) putText(*info, 3, 2, CoverTitle(solution));
    if (solution) {
      // A solution report never keeps "Age", whether or not its cover is formatted.
      removeSheet(report, "Age");
      log.attempt("Cover", [&] {
        Sheet& cover = sheetOf(report.book(), "CoverSol");
        cover.rename("Cover");
        for (std::size_t i = 1; i <= lines.size(); ++i) putText(cover, static_cast<std::int32_t>(30 + i), 1, line(i));
        putText(cover, 34, 1, line(4) + standardList + ".");
        putText(cover, 39, 1,
                line(9) + (in.preparedByOwner ? "（样品制备由送样人自己完成）：" : "："));
        putText(cover, 37, 1, line(7) + found.duplicatePairList + ".");
        putText(cover, 48, 1, line(18) + in.laboratory[8] + ".");
        // Row 30 becomes one merged cell across columns 1 to 13, and its format is then pasted
        // onto the cover lines.
        sheet::unmerge(cover.cells(30, 1, 30, 13));
        cover.decor().merges.push_back(CellRect{30, 1, 30, 13});
        const std::int32_t lastLine = 30 + static_cast<std::int32_t>(lines.size());
        // The rows are ordered so that with no lines (lastLine 30) the range is rows 30 to 31.
        // With 20 lines it is rows 31 to 50.
        const std::int32_t r1 = std::min(31, lastLine), r2 = std::max(31, lastLine);
        sheet::unmerge(cover.cells(r1, 1, r2, 13));
        sheet::pasteSpecial(cover.cells(30, 1, 30, 13), cover.cells(r1, 1, r2, 13),
                            sheet::PasteOptions{sheet::PasteType::Formats});
        cover.decor().applyFormat(CellRect{r1, 1, r2, 13}, [](sheet::CellFormat& f) {
          f.font.name = "Times New Roman";
          f.vertical = sheet::VAlign::Center;
          f.horizontal = sheet::HAlign::Left;
          f.wrapText = true;
        });
        // Row 30's height is read after the format paste. Rows 35, 37, 54 and 55 are given 2.2
        // times that height.
        const double h30 = sheet::io::rowHeightPoints(cover.decor(), 30);
        for (std::int32_t r : {35, 37, 54, 55}) cover.decor().rowHeights[r] = 2.2 * h30;
      });
    } else {
      log.attempt("Cover", [&] {
        Sheet& cover = sheetOf(report.book(), "CoverLal");
        cover.rename("Cover");
        // The method as the run did it, under the template's lines on the
        // technique: one statement a row, as wide as the page, in the
        // template's type.
        const std::vector<std::string> method = LaserMethodLines(in, listNames(standardList));
        PrintedLines(cover, kFirstMethodRow, 1, 13, method, 10);
        // The Times New Roman font covers exactly the rows the method statements took.
        cover.decor().applyFormat(
            CellRect{kFirstMethodRow, 1, kFirstMethodRow + static_cast<std::int32_t>(method.size()) - 1, 13},
            [](sheet::CellFormat& f) { f.font.name = "Times New Roman"; });
      });
    }
    // This applies to whichever cover was made and renamed. The print area is A1:M55 in landscape.
    if (Sheet* cover = report.sheet("Cover")) {
      sheet::PageSetup& p = cover->decor().pageSetup;
      p.orientation = sheet::Orientation::Landscape;
      p.paperSize = 9;
      p.scale = 100;
      p.bottomMargin = 0.6;
      p.printArea = CellRect{1, 1, 55, 13};
    }
  } else if (solution) {
    removeSheet(report, "Age");
  }

  // The information sheet is filled whether or not the cover was formatted.
  if (info) {
    putText(*info, 1, 2, in.laboratory[0]);
    putText(*info, 2, 2, in.laboratory[1]);
    putText(*info, 4, 2, found.analysisBatchNo);
    // An unknown sample count leaves only the type. For example, 12 samples of type "rock" give
    // "12(rock)", and no count gives "(rock)".
    putText(*info, 5, 2,
            (found.reportedSamples ? std::to_string(*found.reportedSamples) : std::string()) + "(" + in.sampleType + ")");
    putText(*info, 6, 2, in.sampleOwner);
    putText(*info, 7, 2, in.analyzerName);
    // The date is written as a date number, not as text.
    info->setValue(10, 2, Variant(detail::todaySerial()));
    putText(*info, 11, 2, in.sampleGivenTime);
  } else {
    // A missing information sheet is noted rather than thrown, so the cover work above still
    // stands.
    log.note("Cover", "the report template has no sheet \"CoverInformation\"");
  }
  // The cover keeps what its formulas show, not the formulas.
  if (Sheet* cover = report.sheet("Cover")) {
    log.attempt("Cover", [&] {
      // This runs after every write above, so the values kept are those the final cells produce.
      // An empty used range is skipped.
      const CellRect used = cover->usedRange();
      if (used.rows() > 0)
        sheet::pasteSpecial(cover->cells(1, 1, used.row2, used.col2), cover->cell(1, 1),
                            sheet::PasteOptions{sheet::PasteType::Values});
    });
  }
  // The sheet is hidden last, after its cells have been written.
  if (info) info->setVisibility(sheet::Visibility::Hidden);
}

// Fills the "ChargingNotice" template, or removes it when no notice is wanted. A missing sheet
// throws from `sheetOf`, and this function has no step log.
void MakeChargingNotice(ReportWorkbook& report, const ChargingPrices& prices, const ReportInputs& in,
                        const ReportResult& found) {
  setProgress("Make charging requisition for analysis!");
  if (!in.formatChargingNotice) {
    removeSheet(report, "ChargingNotice");
    return;
  }
  Sheet& notice = sheetOf(report.book(), "ChargingNotice");
  const bool solution = in.solution;
  // Laboratory lines are counted from 1, so lab(1) is the first entry.
  const auto lab = [&](int line) { return in.laboratory[static_cast<std::size_t>(line - 1)]; };
  putText(notice, 1, 1, "分析批号: " + found.analysisBatchNo);
  putText(notice, 1, 4, in.ownerContact);
  putText(notice, 2, 2, lab(1));
  putText(notice, 3, 2, lab(2));
  putText(notice, 4, 2, ChargingNoticeTitle(solution));
  // Row 8 holds the sample count (0 when unknown), a factor of 1 and the price for the report
  // type. Column N multiplies K by M: 12 samples at 100 give 1200.
  notice.setValue(8, 11, Variant(found.reportedSamples.value_or(0)));
  notice.setValue(8, 12, Variant(1.0));
  notice.setValue(8, 13, Variant(solution ? prices.solution : prices.laser));
  notice.setFormula(8, 14, "=RC[-3]*RC[-1]");
  // "Optional" marks an owner not given.
  if (in.sampleOwner == "Optional") {
    // No owner given: the name the cover shows, when there is a cover.
    if (report.sheet("Cover") != nullptr)
      notice.setFormula(7, 1, "=" + frame::coverOwnerRef() + "&\" 先生/女士: \"");
    else putText(notice, 7, 1, " 先生/女士: ");
  } else {
    // A named owner is written as text, directly before the salutation.
    putText(notice, 7, 1, in.sampleOwner + " 先生/女士: ");
  }
  putText(notice, 10, 2, lab(3));
  putText(notice, 11, 2, lab(4));
  putText(notice, 12, 2, lab(5));
  putText(notice, 13, 2, lab(6));
  putText(notice, 14, 2, lab(8));
  putText(notice, 20, 4, lab(2));
  putText(notice, 22, 4, lab(7));
  // This is the notice's date, as a date number.
  notice.setValue(23, 4, Variant(detail::todaySerial()));
  putText(notice, 25, 1, "标注方式:");
  // The institution and the laboratory as two parts of one name.
  const std::string institution = lab(1), laboratory = lab(2);
  // The two parts are joined by ", " only when both exist. "X" with an empty laboratory gives just
  // "X".
  putText(notice, 26, 1,
          "作者单位中出现“" + institution + (institution.empty() || laboratory.empty() ? "" : ", ") + laboratory +
              "”。");
  // Its columns and their texts printed on one page (the driver fits it to the paper).
  notice.decor().pageSetup.printArea = CellRect{1, 1, 66, 9};
}

}  // namespace peltrix::reports
