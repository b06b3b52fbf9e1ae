#include "reports/report_template.h"

#include <string>

#include "frame/sheet_cells.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace peltrix::reports {

namespace {

using frame::cellR1C1;
using frame::coverFactRef;
namespace cover_rows = frame::cover_rows;
namespace notice_cells = frame::notice_cells;
using sheet::CellFormat;
using sheet::CellRect;
using sheet::HAlign;
using sheet::Sheet;
using sheet::VAlign;

constexpr const char* kFont = "Times New Roman";
constexpr const char* kDate = "yyyy-mm-dd";

void text(Sheet& s, std::int32_t row, std::int32_t col, const std::string& t) { s.setValue(row, col, sheet::Value(t)); }

// The look of a range: font size, bold, alignment, wrapping.
void look(Sheet& s, const CellRect& r, double size, bool bold = false, HAlign h = HAlign::General,
          VAlign v = VAlign::Center, bool wrap = false) {
  s.decor().applyFormat(r, [&](CellFormat& f) {
    f.font.name = kFont;
    f.font.size = size;
    f.font.bold = bold;
    f.horizontal = h;
    f.vertical = v;
    f.wrapText = wrap;
  });
}

void merge(Sheet& s, const CellRect& r) { s.decor().merges.push_back(r); }

void widths(Sheet& s, std::int32_t col1, std::int32_t col2, double w) {
  for (std::int32_t c = col1; c <= col2; ++c) s.decor().columnWidths[c] = w;
}

sheet::PageSetup page(sheet::Orientation o, std::optional<CellRect> area = std::nullopt) {
  sheet::PageSetup p;
  p.orientation = o;
  p.paperSize = 9;  // A4
  p.printArea = area;
  p.centerHorizontally = true;
  return p;
}

// The head of both covers: the laboratory, the title, the facts of the job,
// on the first page (rows 1 to 29); the second page, from row 30, holds the
// directions (the solution cover's lines, the laser cover's method).
void coverHead(Sheet& s) {
  widths(s, 1, 13, 7.3);
  const std::pair<std::int32_t, double> heights[] = {{1, 30}, {2, 30}, {3, 24}, {4, 20}, {5, 20}, {6, 44}, {7, 24},
                                                     {8, 12}, {9, 12}, {10, 12}};
  for (auto [row, h] : heights) s.decor().rowHeights[row] = h;
  for (std::int32_t row = 11; row <= 21; ++row) s.decor().rowHeights[row] = row % 2 ? 22 : 8;
  for (std::int32_t row = 22; row <= 29; ++row) s.decor().rowHeights[row] = 10;
  s.decor().rowHeights[30] = 15;
  s.setFormula(2, 1, "=" + coverFactRef(cover_rows::kInstitution));
  merge(s, CellRect{2, 1, 2, 13});
  look(s, CellRect{2, 1, 2, 13}, 18, true, HAlign::Center);
  s.setFormula(3, 1, "=" + coverFactRef(cover_rows::kLaboratory));
  merge(s, CellRect{3, 1, 3, 13});
  look(s, CellRect{3, 1, 3, 13}, 15, false, HAlign::Center);
  s.setFormula(6, 1, "=" + coverFactRef(cover_rows::kReportTitle));
  merge(s, CellRect{6, 1, 6, 13});
  look(s, CellRect{6, 1, 6, 13}, 26, true, HAlign::Center);
  s.decor().applyFormat(CellRect{7, 3, 7, 11}, [](CellFormat& f) { f.borders.top = true; });

  struct Fact {
    std::int32_t row;
    const char* label;
    std::string formula;
  };
  // The fact, or nothing when it is not given.
  const auto given = [](std::int32_t row) {
    const std::string fact = coverFactRef(row);
    return "=IF(" + fact + "=\"\",\"\"," + fact + ")";
  };
  const std::string owner = coverFactRef(cover_rows::kOwner);
  // A fact not given prints nothing (not "0").
  const Fact facts[] = {
      {11, "分析批号  Batch No.", given(cover_rows::kBatchNo)},
      {13, "样品数量  Samples", given(cover_rows::kSamples)},
      {15, "送样人  Owner", "=IF(" + owner + "=\"Optional\",\"\",IF(" + owner + "=\"\",\"\"," + owner + "))"},
      {17, "分析人  Analyst", given(cover_rows::kAnalyst)},
      {19, "送样日期  Received", given(cover_rows::kReceived)},
      {21, "报告日期  Report date", "=" + coverFactRef(cover_rows::kReportDate)},
  };
  for (const Fact& f : facts) {
    text(s, f.row, 4, f.label);
    merge(s, CellRect{f.row, 4, f.row, 7});
    look(s, CellRect{f.row, 4, f.row, 7}, 12, true, HAlign::Right);
    s.setFormula(f.row, 8, f.formula);
    merge(s, CellRect{f.row, 8, f.row, 11});
    look(s, CellRect{f.row, 8, f.row, 11}, 12, false, HAlign::Left);
    s.decor().applyFormat(CellRect{f.row, 8, f.row, 11}, [](CellFormat& c) { c.borders.bottom = true; });
  }
  s.decor().formatAt(21, 8).numberFormat = kDate;
  s.decor().pageSetup = page(sheet::Orientation::Landscape, CellRect{1, 1, 55, 13});
  s.decor().pageSetup.bottomMargin = 0.6;
  s.decor().pageSetup.rowBreaks = {30};
}

void coverSol(Sheet& s) {
  coverHead(s);
  // Row 30 gives its format to every cover line below it.
  look(s, CellRect{30, 1, 30, 13}, 10, false, HAlign::Left, VAlign::Center, true);
}

void coverLal(Sheet& s) {
  coverHead(s);
  // The method stands at the top of the second page: the technique here, what
  // the run calibrated against from row 43 on (written by the report).
  for (std::int32_t row = 31; row <= 39; ++row) s.decor().rowHeights[row] = 4;
  text(s, 40, 1, "分析方法  Method");
  look(s, CellRect{40, 1, 40, 13}, 12, true, HAlign::Left);
  const char* lines[] = {
      "    样品由激光剥蚀电感耦合等离子体质谱（LA-ICP-MS）分析。",
      "    The samples were analysed by laser-ablation ICP-MS.",
  };
  for (int i = 0; i < 2; ++i) {
    text(s, 41 + i, 1, lines[i]);
    merge(s, CellRect{41 + i, 1, 41 + i, 13});
    look(s, CellRect{41 + i, 1, 41 + i, 13}, 10, false, HAlign::Left, VAlign::Center, true);
  }
}

void resultSheet(Sheet& s) {
  s.decor().pageSetup = page(sheet::Orientation::Landscape);
  s.decor().pageSetup.titleCol1 = 1;
  s.decor().pageSetup.titleCol2 = 3;
  s.decor().pageSetup.titleRow1 = 1;
  s.decor().pageSetup.titleRow2 = 4;
  s.decor().pageSetup.rightFooter = "&P / &N";
}

void chargingNotice(Sheet& s) {
  s.decor().columnWidths[1] = 3;
  widths(s, 2, 9, 8);
  widths(s, 11, 14, 9);
  look(s, CellRect{1, 1, 1, 9}, 10);
  for (std::int32_t r : {2, 3, 4}) merge(s, CellRect{r, 2, r, 9});
  look(s, CellRect{2, 2, 2, 9}, 14, true, HAlign::Center);
  look(s, CellRect{3, 2, 3, 9}, 13, false, HAlign::Center);
  look(s, CellRect{4, 2, 4, 9}, 18, true, HAlign::Center);
  s.decor().rowHeights[4] = 32;
  look(s, CellRect{7, 1, 7, 9}, 12, true, HAlign::Left);
  // The sentence that prints the count, the analyses per sample, the unit
  // price and the amount of K8:N8 (which lie right of the printed area).
  namespace nc = notice_cells;
  s.setFormula(8, 2,
               "=\"    您（贵单位）送交的 \"&" + cellR1C1(nc::kRow, nc::kSamples) + "&\" 件样品已分析完毕，每件 \"&" +
                   cellR1C1(nc::kRow, nc::kAnalyses) + "&\" 次分析，\"");
  s.setFormula(9, 2,
               "=\"    单价 \"&" + cellR1C1(nc::kRow, nc::kPrice) + "&\" 元，共计 \"&" +
                   cellR1C1(nc::kRow, nc::kAmount) + "&\" 元。\"");
  for (std::int32_t r : {8, 9}) {
    merge(s, CellRect{r, 2, r, 9});
    look(s, CellRect{r, 2, r, 9}, 12, false, HAlign::Left);
    s.decor().rowHeights[r] = 20;
  }
  text(s, 7, 11, "Samples");
  text(s, 7, 12, "Analyses");
  text(s, 7, 13, "Unit price");
  text(s, 7, 14, "Amount");
  for (std::int32_t r = 10; r <= 14; ++r) {
    merge(s, CellRect{r, 2, r, 9});
    look(s, CellRect{r, 2, r, 9}, 11, false, HAlign::Left, VAlign::Center, true);
  }
  text(s, 20, 2, "实验室  Laboratory:");
  text(s, 22, 2, "联系人  Contact:");
  text(s, 23, 2, "日期  Date:");
  look(s, CellRect{20, 2, 23, 9}, 11);
  s.decor().formatAt(23, 4).numberFormat = kDate;
  s.decor().formatAt(23, 4).font.name = kFont;
  s.decor().formatAt(23, 4).font.size = 11;
  s.decor().formatAt(23, 4).horizontal = HAlign::Left;
  look(s, CellRect{25, 1, 26, 9}, 11);
  s.decor().pageSetup = page(sheet::Orientation::Portrait, CellRect{1, 1, 66, 9});
}

void contract(Sheet& s) {
  widths(s, 1, 1, 100);
  text(s, 1, 1, "分析委托协议  Terms of analysis");
  look(s, CellRect{1, 1, 1, 1}, 16, true, HAlign::Center);
  text(s, 3, 1, "本页为实验室的委托分析条款，由实验室在报告模板中填写。");
  text(s, 4, 1, "This page holds the laboratory's terms of analysis; the laboratory writes them into its report template.");
  look(s, CellRect{3, 1, 4, 1}, 11, false, HAlign::Left, VAlign::Center, true);
  s.decor().pageSetup = page(sheet::Orientation::Portrait);
}

void coverInformation(Sheet& s) {
  const char* labels[] = {"Institution", "Laboratory", "Report title", "Batch No.", "Samples (sample type)", "Owner",
                          "Analyst",     "",           "",             "Report date", "Samples handed in"};
  for (std::int32_t i = 0; i < 11; ++i)
    if (*labels[i]) text(s, i + 1, 1, labels[i]);
  s.decor().formatAt(10, 2).numberFormat = kDate;
  text(s, 20, 1, "Information rows 1 to 49 of the calculation workbook:");
  s.decor().columnWidths[1] = 24;
  s.decor().columnWidths[2] = 30;
}

}  // namespace

void BuildReportTemplate(sheet::Workbook& wb) {
  coverSol(wb.addSheet("CoverSol"));
  coverLal(wb.addSheet("CoverLal"));
  resultSheet(wb.addSheet("TraceEle"));
  resultSheet(wb.addSheet("Age"));
  chargingNotice(wb.addSheet("ChargingNotice"));
  contract(wb.addSheet("Contract"));
  coverInformation(wb.addSheet("CoverInformation"));
}

void WriteReportTemplate(const std::string& path) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook("CommonReportModel.xlsx");
  BuildReportTemplate(wb);
  sheet::saveWorkbook(wb, path, sheet::FileFormat::Xlsx);
}

}  // namespace peltrix::reports
