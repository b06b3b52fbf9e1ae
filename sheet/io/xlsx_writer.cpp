// Writes a workbook as .xlsx: the part writers (xlsx_parts.h) produce the
// OOXML parts one after the other, and the zip writer deflates them on a few
// threads and streams them into the file (zip_writer.h), so the package is
// never held in memory whole. The worksheets' texts are written on the zip
// writer's threads too, each just before it is deflated, a large one in
// pieces of rows side by side. Those threads are the engine's kept threads
// (started once for the process), which scan the sheets first.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "sheet/engine.h"
#include "sheet/io/atomic_file.h"
#include "sheet/io/files.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/io/zip_writer.h"

namespace peltrix::sheet {

namespace {

using namespace io;

// Deflate level 1: on the saved result of 500 analyses (248 MB of parts) the
// package comes out 13 % larger than at the usual level 6 (40.8 against
// 36.2 MB; 2 % larger than at level 3) and is deflated 3 times faster than at
// level 6 (1.5 times faster than at level 3).
constexpr int kDeflateLevel = 1;

const char* const kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char* const kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char* const kCommentsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
const char* const kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const kChartsheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";

// Threads that write sheets and deflate parts: one per core, at most 8.
unsigned writerThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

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

// Runs job(0) … job(n - 1) side by side, job(0) on this thread: on the engine's kept
// threads where they are free (no threads started for each save), else on threads of
// its own (fewer when no more can be started: job(0) must then be able to finish the
// work alone). The jobs must not throw.
void sideBySide(unsigned n, const std::function<void(unsigned)>& job) {
  if (n <= 1) {
    job(0);
    return;
  }
  if (onEngineThreads(n, job)) return;
  std::vector<std::jthread> threads;
  for (unsigned t = 1; t < n; ++t) {
    try {
      threads.emplace_back(job, t);
    } catch (const std::system_error&) {
      break;  // no further thread to be had: job(0) does what the others would have
    }
  }
  job(0);
}

// The worksheets are scanned side by side, the large ones first (so that no
// large sheet's scan is left alone at the end), then the others in the
// workbook's order. What they add to the package's tables is added in the
// workbook's order on the thread that writes the package, as each scan is ready;
// that thread scans the next sheet itself when no other thread has taken it. A
// failed scan stops the others and passes on to the caller.
class SheetScans {
 public:
  SheetScans(Workbook& wb, const std::vector<char>& asChart)
      : wb_(wb), asChart_(asChart), n_(wb.sheetCount()), order_(static_cast<std::size_t>(n_)),
        scans_(static_cast<std::size_t>(n_)), taken_(static_cast<std::size_t>(n_)), scanned_(static_cast<std::size_t>(n_)) {
    std::vector<std::int64_t> cells(static_cast<std::size_t>(n_));
    for (int i = 0; i < n_; ++i) {
      order_[i] = i;
      if (!asChart_[i]) {
        const CellRect used = wb_.sheetAt(i).usedRange();
        cells[i] = std::int64_t(used.rows()) * used.cols();
        if (cells[i] < kLargeSheetCells) cells[i] = 0;
      }
    }
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return cells[a] > cells[b]; });
  }

  // Scans sheets until none is left to take.
  void help() {
    for (int k; (k = next_.fetch_add(1)) < n_;)
      if (!taken_[order_[k]].exchange(true)) scan(order_[k]);
  }

  // Adds each sheet's scan to the tables in the workbook's order; throws a failed scan's error.
  void addToTables(Package& pkg, std::vector<WorksheetIndex>& indexes) {
    for (int i = 0; i < n_; ++i) {
      if (!taken_[i].exchange(true)) scan(i);
      {
        std::unique_lock<std::mutex> lock(m_);
        ready_.wait(lock, [&] { return scanned_[i] != 0; });
        if (failed_) std::rethrow_exception(failed_);
      }
      if (!asChart_[i]) indexes[i] = io::addToTables(pkg, std::move(scans_[i]), wb_.sheetAt(i));
    }
  }

  // Stops the scans not yet started.
  void stop() { stop_ = true; }

 private:
  // A sheet of more cells is scanned before the others (it is written in pieces).
  static constexpr std::int64_t kLargeSheetCells = 50000;

  void scan(int i) {
    try {
      if (!asChart_[i] && !stop_) scans_[i] = scanWorksheet(wb_.sheetAt(i));
    } catch (...) {
      std::lock_guard<std::mutex> lock(m_);
      if (!failed_) failed_ = std::current_exception();
      stop_ = true;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      scanned_[i] = 1;
    }
    ready_.notify_all();
  }

  Workbook& wb_;
  const std::vector<char>& asChart_;
  const int n_;
  std::vector<int> order_;  // the large sheets by their cells, the most first, then the others
  std::vector<WorksheetScan> scans_;
  std::vector<std::atomic<bool>> taken_;
  std::vector<char> scanned_;
  std::atomic<int> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable ready_;
  std::exception_ptr failed_;
};

void writeParts(Workbook& wb, PartSink& sink, SheetScans& scans, const std::vector<char>& asChart) {
  const int n = wb.sheetCount();
  int active = 0;
  for (int i = 0; i < n; ++i)
    if (wb.sheetAt(i).visibility() == Visibility::Visible) { active = i; break; }

  // The package's tables and the sheets' indexes are shared with the pieces
  // of the large sheets, which the sink may write until the package is complete.
  auto package = std::make_shared<Package>(sink);
  Package& pkg = *package;
  const std::vector<ContentTypeOverride> planned = plannedOverrides(wb);
  pkg.add("[Content_Types].xml", contentTypesXml(planned));

  auto sharedIndexes = std::make_shared<std::vector<WorksheetIndex>>(static_cast<std::size_t>(n));
  std::vector<WorksheetIndex>& indexes = *sharedIndexes;
  scans.addToTables(pkg, indexes);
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

  pkg.add("xl/workbook.xml", workbookXml(sheets, active, names));
  pkg.add("xl/_rels/workbook.xml.rels", relationshipsXml(bookRels));
  pkg.add("xl/styles.xml", pkg.styles.xml());
  pkg.add("xl/sharedStrings.xml", pkg.strings.xml());
  pkg.add("_rels/.rels", rootRelationshipsXml());
}

// Writes the package's parts into the zip and finishes it. The sheets are scanned
// and their parts written and deflated side by side on the engine's kept threads
// (else on threads of its own), this thread adding the parts in order and
// writing them into the file.
void writePackage(Workbook& wb, ZipStreamWriter& zip, const std::string& pathForErrors) {
  int n = wb.sheetCount();
  if (n == 0) throw FileError(pathForErrors, "a workbook without sheets cannot be saved");
  checkChartSeries(wb, pathForErrors);

  // Values are brought up to date once; from here on the sheets are only read.
  detail::ensureCalculated(wb.application().data());
  std::vector<char> asChart(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) asChart[i] = savedAsChartSheet(wb.sheetAt(i));
  SheetScans scans(wb, asChart);
  std::exception_ptr failed;
  sideBySide(writerThreads(), [&](unsigned t) {
    if (t != 0) {
      scans.help();
      zip.work();
      return;
    }
    try {
      writeParts(wb, zip, scans, asChart);
      zip.finish();
    } catch (...) {
      failed = std::current_exception();
      scans.stop();
    }
    zip.release();
  });
  if (failed) std::rethrow_exception(failed);
}

ZipOptions zipOptions() {
  ZipOptions o;
  o.level = kDeflateLevel;
  o.givenThreads = true;
  return o;
}

}  // namespace

std::string xlsxBytes(Workbook& wb) {
  std::string out;
  ZipStreamWriter zip([&](std::string_view b) { out.append(b); }, wb.name(), zipOptions());
  writePackage(wb, zip, wb.name());
  return out;
}

void saveXlsx(Workbook& wb, const std::string& path) {
  AtomicFile file(path);
  {
    ZipStreamWriter zip([&](std::string_view b) { file.write(b); }, path, zipOptions());
    writePackage(wb, zip, path);
  }
  file.commit();
}

}  // namespace peltrix::sheet
