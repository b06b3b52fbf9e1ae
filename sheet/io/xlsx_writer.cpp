// Writes a workbook as .xlsx: the part writers (xlsx_parts.h) produce the
// OOXML parts one after the other, and the zip writer deflates them on a few
// threads and streams them into the file (zip_writer.h), so the package is
// never held in memory whole. The worksheets' texts are written on the zip
// writer's threads too, each just before it is deflated, a large one in
// pieces of rows side by side.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "sheet/engine.h"
#include "sheet/io/atomic_file.h"
#include "sheet/io/files.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/io/zip_writer.h"
#include "sheet/side_by_side.h"

namespace peltrix::sheet {

namespace {

using namespace io;

// igzip's level 1: the parts of the saved result of 500 analyses (204 MB) deflate
// to 26.6 MB, 1 % more than libdeflate's fastest level gave (26.2 MB), in 0.4 of
// its time (one thread: 0.18 against 0.43-0.48 s); those of a real U-Pb session's
// result (10.7 MB) to 1.97 MB against 1.82. igzip's level 0 gives 34.5 MB for 6 %
// less time, level 2 26.5 MB for 4 % more, level 3 26.1 MB for 3.4 times.
constexpr int kDeflateLevel = 1;

const char* const kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char* const kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char* const kCommentsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
const char* const kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const kChartsheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";

// Threads that write sheets and deflate parts: one per core, at most 8.
unsigned writerThreads() { return loopThreads(8); }

bool savedAsChartSheet(Sheet& s) {
  const SheetDecor& d = s.decor();
  return d.chartSheet && !d.charts.empty() && s.usedRange().rows() == 0;
}

// The content types of the parts the sheets add, in the order they add them
// (so that [Content_Types].xml can open the package).
std::vector<ContentTypeOverride> plannedOverrides(Workbook& wb) {
  std::vector<ContentTypeOverride> out;
  int charts = 0, drawings = 0, comments = 0, worksheets = 0, chartsheets = 0;
  auto drawing = [&](std::size_t chartCount) {
    for (std::size_t k = 0; k < chartCount; ++k)
      out.push_back({"/xl/charts/chart" + std::to_string(++charts) + ".xml", kChartType});
    out.push_back({"/xl/drawings/drawing" + std::to_string(++drawings) + ".xml", kDrawingType});
  };
  for (int i = 0; i < wb.sheetCount(); ++i) {
    Sheet& s = wb.sheetAt(i);
    const SheetDecor& d = s.decor();
    if (savedAsChartSheet(s)) {
      drawing(1);
      out.push_back({"/xl/chartsheets/sheet" + std::to_string(++chartsheets) + ".xml", kChartsheetType});
      continue;
    }
    if (!d.charts.empty()) drawing(d.charts.size());
    if (!d.comments.empty()) out.push_back({"/xl/comments" + std::to_string(++comments) + ".xml", kCommentsType});
    out.push_back({"/xl/worksheets/sheet" + std::to_string(++worksheets) + ".xml", kWorksheetType});
  }
  return out;
}

// A chart beyond the file format's series limit is refused before anything is
// written, never cut.
void checkChartSeries(Workbook& wb, const std::string& pathForErrors) {
  for (int i = 0; i < wb.sheetCount(); ++i) {
    Sheet& s = wb.sheetAt(i);
    const std::vector<Chart>& charts = s.decor().charts;
    for (std::size_t k = 0; k < charts.size(); ++k)
      if (charts[k].series.size() > kMaxChartSeries)
        throw FileError(pathForErrors, "the chart \"" + (charts[k].name.empty() ? "Chart " + std::to_string(k + 1) : charts[k].name) +
                                           "\" on sheet \"" + s.name() + "\" has " + std::to_string(charts[k].series.size()) +
                                           " series; a chart can hold at most " + std::to_string(kMaxChartSeries));
  }
}

// About how long a sheet's scan takes: the cells its columns reach.
std::size_t scanSize(const Sheet& s) {
  std::size_t cells = 0;
  for (const detail::Column& c : s.data().cols) cells += c.vals.size();
  return cells;
}

// The worksheets are scanned side by side, the largest first (the summary sheets
// come last in a result workbook, and a large sheet taken last was scanned alone
// while the other threads stood idle); what they add to the package's tables is
// added in the workbook's order, as each scan is ready. A failed scan stops it
// and passes on to the caller.
void scanWorksheets(Workbook& wb, Package& pkg, const std::vector<char>& asChart,
                    std::vector<WorksheetIndex>& indexes) {
  const int n = wb.sheetCount();
  std::vector<WorksheetScan> scans(static_cast<std::size_t>(n));
  std::vector<std::pair<std::size_t, int>> bySize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) bySize[std::size_t(i)] = {asChart[i] ? 0 : scanSize(wb.sheetAt(i)), i};
  std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::size_t> largestFirst(bySize.size());
  for (std::size_t k = 0; k < bySize.size(); ++k) largestFirst[k] = std::size_t(bySize[k].second);
  sideBySideInOrder(
      std::size_t(n),
      [&](std::size_t i) {
        if (!asChart[i]) scans[i] = scanWorksheet(wb.sheetAt(int(i)));
      },
      [&](std::size_t i) {
        if (!asChart[i]) indexes[i] = addToTables(pkg, std::move(scans[i]), wb.sheetAt(int(i)));
      },
      largestFirst, writerThreads());
}

void writePackage(Workbook& wb, PartSink& sink, const std::string& pathForErrors) {
  int n = wb.sheetCount();
  if (n == 0) throw FileError(pathForErrors, "a workbook without sheets cannot be saved");
  checkChartSeries(wb, pathForErrors);
  int active = 0;
  for (int i = 0; i < n; ++i)
    if (wb.sheetAt(i).visibility() == Visibility::Visible) { active = i; break; }

  // The package's tables and the sheets' indexes are shared with the pieces
  // of the large sheets, which the sink may write until the package is complete.
  auto package = std::make_shared<Package>(sink);
  Package& pkg = *package;
  const std::vector<ContentTypeOverride> planned = plannedOverrides(wb);
  pkg.add(std::string(kContentTypesPart), contentTypesXml(planned));

  // Values are brought up to date once; from here on the sheets are only read.
  detail::ensureCalculated(wb.application().data());
  const bool valuesCurrent = detail::valuesCurrent(wb);
  std::vector<char> asChart(static_cast<std::size_t>(n));
  auto sharedIndexes = std::make_shared<std::vector<WorksheetIndex>>(static_cast<std::size_t>(n));
  std::vector<WorksheetIndex>& indexes = *sharedIndexes;
  for (int i = 0; i < n; ++i) asChart[i] = savedAsChartSheet(wb.sheetAt(i));
  scanWorksheets(wb, pkg, asChart, indexes);
  // The tables are complete once the sheets are scanned: their parts are written (on the
  // sink's threads) beside the sheets', not after them at the end of the package.
  // (Their content types are the package's own, written with [Content_Types].xml.)
  pkg.sink.addPieces("xl/styles.xml", {[package] { return package->styles.xml(); }}, 64u << 10);
  pkg.sink.addPieces("xl/sharedStrings.xml", {[package] { return package->strings.xml(); }}, pkg.strings.xmlBytes());
  std::vector<WorkbookSheet> sheets;
  std::vector<Relationship> bookRels;
  std::vector<DefinedName> names;
  int worksheets = 0, chartsheets = 0;
  for (int i = 0; i < n; ++i) {
    Sheet& s = wb.sheetAt(i);
    const SheetDecor& d = s.decor();
    std::string rels, part;
    std::string rid = "rId" + std::to_string(i + 1);
    if (asChart[i]) {
      std::string xml = chartsheetXml(pkg, s, i == active, rels);
      part = "chartsheets/sheet" + std::to_string(++chartsheets) + ".xml";
      pkg.add("xl/" + part, std::move(xml), kChartsheetType);
      bookRels.push_back({rid, "chartsheet", part});
    } else {
      // The sink writes the text (in pieces when large) and deflates it on
      // its threads, side by side with the sheets before and after it.
      rels = worksheetRelationships(pkg, s);
      part = "worksheets/sheet" + std::to_string(++worksheets) + ".xml";
      pkg.addPieces("xl/" + part,
                    worksheetPartPieces(package, s, i == active,
                                        std::shared_ptr<const WorksheetIndex>(sharedIndexes, &indexes[i])),
                    indexes[i].textBytes, kWorksheetType);
      bookRels.push_back({rid, "worksheet", part});
    }
    if (!rels.empty()) {
      auto slash = part.find('/');
      pkg.add("xl/" + part.substr(0, slash) + "/_rels" + part.substr(slash) + ".rels", std::move(rels));
    }
    sheets.push_back({s.name(), s.visibility(), rid});
    if (!asChart[i] && d.autoFilter) names.push_back(filterDatabaseName(i, s.name(), d.autoFilter->range));
    if (!asChart[i])
      for (DefinedName& name : printNames(i, s.name(), d.pageSetup)) names.push_back(std::move(name));
  }
  if (pkg.overrides != planned) throw std::logic_error("the .xlsx parts differ from their content types");
  bookRels.push_back({"rId" + std::to_string(n + 1), "styles", "styles.xml"});
  bookRels.push_back({"rId" + std::to_string(n + 2), "sharedStrings", "sharedStrings.xml"});

  pkg.add("xl/workbook.xml", workbookXml(sheets, active, names, wb.dateSystem(), valuesCurrent));
  pkg.add("xl/_rels/workbook.xml.rels", relationshipsXml(bookRels));
  pkg.add("_rels/.rels", rootRelationshipsXml());
  pkg.add(std::string(kAppPropertiesPart), appPropertiesXml());
}

ZipOptions zipOptions() {
  ZipOptions o;
  o.level = kDeflateLevel;
  o.threads = writerThreads();
  return o;
}

}  // namespace

std::string xlsxBytes(Workbook& wb) {
  std::string out;
  ZipStreamWriter zip([&](std::string_view b) { out.append(b); }, wb.name(), zipOptions());
  writePackage(wb, zip, wb.name());
  zip.finish();
  return out;
}

namespace {

void writeXlsxTo(Workbook& wb, AtomicFile& file) {
  ZipStreamWriter zip([&](std::string_view b) { file.write(b); }, file.path(), zipOptions());
  writePackage(wb, zip, file.path());
  zip.finish();
}

}  // namespace

void saveXlsx(Workbook& wb, const std::string& path) {
  // What saves into this folder left when they were cut off goes first.
  removeStaleTemporaryFiles(std::filesystem::path(path).parent_path().string());
  AtomicFile file(path);
  writeXlsxTo(wb, file);
  file.commit();
}

std::string saveXlsxBeside(Workbook& wb, const std::string& target) {
  removeStaleTemporaryFiles(std::filesystem::path(target).parent_path().string());
  AtomicFile file(target, createTemporaryBeside(target));
  writeXlsxTo(wb, file);
  return file.keep();
}

}  // namespace peltrix::sheet
