// Reads .xlsx files: what the writer of this engine writes (values, formulas,
// styles, comments, conditional formats, merges, visibility, widths, panes,
// autofilter, charts) and plain files of other programs (values, formulas
// including shared ones, number formats, fonts, fills, visibility). This file
// opens the package, loads its parts and hands each to the reader of its part
// (xlsx_read_parts.h).
#include <algorithm>
#include <map>
#include <memory>

#include "sheet/engine.h"
#include "sheet/io/chart_xml.h"
#include "sheet/io/files.h"
#include "sheet/io/loading.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"
#include "sheet/io/zip.h"
#include "sheet/side_by_side.h"

namespace peltrix::sheet {

namespace {

using namespace io;

// One sheet's part, read on a worker thread and written into its sheet there.
struct SheetJob {
  std::string part;  // empty: the workbook names no part for the sheet
  std::uint64_t size = 0;  // unpacked, as the package states it
  bool related = false;    // parts of its own (drawings, charts, comments) are read with it
  Sheet* sheet = nullptr;  // where its cells and decor go
  SheetDecor decor;
  StagedCells cells;
};

class Reader {
 public:
  Reader(const std::string& path, FileBytes bytes) : path_(path), zip_(path, std::move(bytes)) {}

  Workbook& read(Application& app) {
    // The workbook part, from the package relationships.
    std::string bookPart = "xl/workbook.xml", propertiesPart;
    {
      pugi::xml_document doc;
      const pugi::xml_node root = load("_rels/.rels", doc, false);
      bookPart = relatedPart(root, "", "officeDocument", bookPart);
      propertiesPart = relatedPart(root, "", "extended-properties", "");
    }
    pugi::xml_document bookDoc;
    auto book = load(bookPart, bookDoc);
    if (localName(book) != "workbook") throw FileError(path_, "not a workbook file");
    // The formulas' values as the file holds them where this engine calculated them (as a
    // spreadsheet takes the values of a file it saved itself); otherwise calculated again.
    if (!propertiesPart.empty() && !readFullCalcOnLoad(book)) {
      pugi::xml_document doc;
      savedValues_ = savedByThisCalculation(load(propertiesPart, doc, false));
    }
    const std::string bookDir = partFolder(bookPart);
    pugi::xml_document relsDoc;
    const auto relsRoot = load(relationshipsPartName(bookPart), relsDoc, false);
    const auto bookRels = readRelationships(relsRoot, bookDir);

    // Styles and strings (optional parts). Part names come from the rels.
    {
      pugi::xml_document doc;
      styles_ = readStyles(load(relatedPart(relsRoot, bookDir, "styles", bookDir + "styles.xml"), doc, false));
    }
    {
      pugi::xml_document doc;
      strings_ =
          readSharedStrings(load(relatedPart(relsRoot, bookDir, "sharedStrings", bookDir + "sharedStrings.xml"), doc,
                                 false));
      stringValues_ = sharedStringValues(strings_);
    }

    // The sheets are added first, so that every reference to another sheet finds it;
    // then their parts are read side by side (readSheetParts), each written into its sheet
    // on the thread that read it (distinct sheets written in parallel).
    const std::vector<SheetEntry> entries = readWorkbookSheets(book);
    std::vector<SheetJob> jobs(entries.size());
    LoadingBook lb(app, path_);
    lb.book().setDateSystem(readDateSystem(book));
    std::vector<Sheet*> loaded;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const SheetEntry& entry = entries[i];
      Sheet& s = lb.addSheet(entry.name);
      if (entry.visibility != Visibility::Visible) s.setVisibility(entry.visibility);
      auto it = bookRels.find(entry.relId);
      if (it == bookRels.end()) throw FileError(path_, "the sheet " + entry.name + " has no part");
      jobs[i].part = it->second;
      jobs[i].size = zip_.statedSize(it->second);
      jobs[i].related = zip_.has(relationshipsPartName(it->second));
      jobs[i].sheet = &s;
      loaded.push_back(&s);
    }
    {
      ParallelWrites scope(app);
      readSheetParts(jobs);
    }
    if (savedValues_) detail::keepSavedValues(app.data());
    for (auto dn : children(child(book, "definedNames"), "definedName")) {
      auto local = attribute(dn, "localSheetId");
      if (!local || local.as_uint() >= loaded.size()) continue;
      readPrintName(loaded[local.as_uint()]->decor().pageSetup, attribute(dn, "name").value(), dn.text().get());
    }
    return lb.finish();
  }

 private:
  // The sheets' parts read side by side, each written into its sheet by the thread that read it
  // (the only sheet that thread writes): at most one thread per core (eight at most). The
  // threads take the large parts first (a part with parts of its own counts as large, its
  // charts' size not in its own), then the others, each kind the largest first (so that no
  // long part is left alone at the end; parts of one size in the workbook's order); a part
  // nobody has taken yet when the calling thread comes to it in the workbook's order is read
  // by that thread. A damaged part (or any failure) stops the reading: each thread finishes
  // the part it reads and takes no other, and the failure of the first in the workbook's
  // order is thrown.
  static constexpr std::uint64_t kLargePart = 1u << 20;
  void readSheetParts(std::vector<SheetJob>& jobs) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < jobs.size(); ++i)
      if (!jobs[i].part.empty()) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto large = [](const SheetJob& j) { return j.size >= kLargePart || j.related; };
      const bool la = large(jobs[a]), lb = large(jobs[b]);
      if (la != lb) return la;
      return jobs[a].size > jobs[b].size;
    });
    // Each thread's part text, kept from one part to the next unless large.
    const unsigned threads = loopThreads(order.size() + 1);
    std::vector<std::string> texts(threads);
    sideBySideInOrder(
        jobs.size(), [&](std::size_t i, unsigned slot) { readSheet(jobs[i], texts[slot]); }, [](std::size_t) {}, order,
        threads);
  }
  // Reads the job's part and writes it into its sheet. `text`: the memory of the part's text;
  // a large part's is given back once its cells are staged, before they are written (the
  // sheet's cells and formulas take its memory, not fresh memory).
  void readSheet(SheetJob& job, std::string& text) {
    SheetJob result;
    result.part = job.part;
    readSheetPart(result, text);
    if (text.capacity() >= kLargePart) std::string().swap(text);
    job.sheet->decor() = std::move(result.decor);
    writeStagedCells(*job.sheet, std::move(result.cells), savedValues_);
  }

  pugi::xml_node load(const std::string& part, pugi::xml_document& doc, bool required = true) {
    std::string data;
    return load(part, doc, data, required, false);
  }
  // inPlace: parsed in `data` itself (its memory used again), which must then live as
  // long as `doc`.
  pugi::xml_node load(const std::string& part, pugi::xml_document& doc, std::string& data, bool required,
                      bool inPlace) {
    if (!zip_.has(part)) {
      if (required) throw FileError(path_, "the part " + part + " is missing");
      return {};
    }
    zip_.read(part, data);
    return parse(part, doc, data, inPlace);
  }
  // `data`, the text of `part`, parsed; a damaged part is a FileError.
  pugi::xml_node parse(const std::string& part, pugi::xml_document& doc, std::string& data, bool inPlace) {
    const pugi::xml_parse_result res = parseXml(doc, data, inPlace);
    if (!res) throw FileError(path_, "the part " + part + " is damaged (" + res.description() + ")");
    return doc.document_element();
  }
  static pugi::xml_parse_result parseXml(pugi::xml_document& doc, std::string& data, bool inPlace) {
    constexpr unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    return inPlace ? doc.load_buffer_inplace(data.data(), data.size(), options, pugi::encoding_utf8)
                   : doc.load_buffer(data.data(), data.size(), options, pugi::encoding_utf8);
  }

  // Relationship id -> part name, for the rels of `part`.
  std::map<std::string, std::string> rels(const std::string& part) {
    pugi::xml_document doc;
    return readRelationships(load(relationshipsPartName(part), doc, false), partFolder(part));
  }

  // Reads a sheet's part into its job: touches nothing but the job (and the package,
  // which reads on several threads at once); `text` holds the part's text. The cells
  // are read straight from the text where it is plain markup, the rest of the part
  // from its document without them (the document of the whole part otherwise).
  void readSheetPart(SheetJob& job, std::string& text) {
    const std::string& part = job.part;
    zip_.read(part, text);
    std::size_t begin = 0, end = 0;
    if (stageCellsFromText(job.cells, job.decor, text, styles_, strings_, stringValues_, path_, begin, end)) {
      std::string rest;
      rest.reserve(text.size() - (end - begin));
      rest.append(text, 0, begin).append(text, end, std::string::npos);
      pugi::xml_document doc;
      if (parseXml(doc, rest, true)) {
        readSheetDocument(job, doc.document_element(), text.size(), true);
        return;
      }
    }
    job.cells = StagedCells();
    job.decor = SheetDecor();
    pugi::xml_document doc;
    readSheetDocument(job, parse(part, doc, text, true), text.size(), false);
  }

  // A sheet's part from its document (`partBytes`: the size of its text); its cells too
  // unless `cellsStaged`.
  void readSheetDocument(SheetJob& job, const pugi::xml_node& root, std::size_t partBytes, bool cellsStaged) {
    SheetDecor& d = job.decor;
    auto r = rels(job.part);
    if (localName(root) == "chartsheet") {
      d.chartSheet = true;
      if (auto dr = child(root, "drawing")) readDrawing(d, r[attribute(dr, "id").value()], true);
      return;
    }
    if (localName(root) != "worksheet") return;  // dialog/macro sheets: kept as empty sheets
    readSheetView(root, d);
    readColumns(root, d);
    if (!cellsStaged)
      stageCells(job.cells, d, child(root, "sheetData"), styles_, strings_, stringValues_, path_,
                 dimensionRows(root, partBytes), cellsIn(partBytes));
    readPageSetup(d.pageSetup, root);
    if (auto f = readAutoFilter(root)) d.autoFilter = *f;
    readMerges(root, d);
    readConditionalFormats(root, styles_.dxfs, d);
    if (auto dr = child(root, "drawing")) readDrawing(d, r[attribute(dr, "id").value()], false);
    // Comments: the comments part, placed by the legacy drawing.
    for (auto& [id, target] : r) {
      if (target.find("comments") == std::string::npos || !target.ends_with(".xml")) continue;
      pugi::xml_document commentsDoc;
      readComments(load(target, commentsDoc, false), d);
    }
    if (auto ld = child(root, "legacyDrawing")) {
      auto it = r.find(attribute(ld, "id").value());
      if (it != r.end()) readVml(d, it->second);
    }
  }

  void readVml(SheetDecor& d, const std::string& part) {
    if (!zip_.has(part)) return;
    std::string data = zip_.read(part);
    pugi::xml_document doc;
    // Legacy drawings are loose XML (entities such as &nbsp; are not declared).
    if (!doc.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_utf8)) return;
    readVmlComments(doc.document_element(), d);
  }

  void readDrawing(SheetDecor& d, const std::string& part, bool chartSheet) {
    if (part.empty()) return;
    pugi::xml_document doc;
    auto root = load(part, doc, false);
    if (!root) return;
    auto r = rels(part);
    for (AnchoredChart& a : readDrawingAnchors(root, d)) {
      auto it = r.find(a.relId);
      if (it == r.end()) continue;
      pugi::xml_document chartDoc;
      auto cs = load(it->second, chartDoc, false);
      if (!cs) continue;
      readChartPart(cs, a.chart);
      if (chartSheet) a.chart.placement.left = a.chart.placement.top = 0;
      d.charts.push_back(std::move(a.chart));
    }
  }

  std::string path_;
  ZipReader zip_;
  StylesRead styles_;
  std::vector<RichText> strings_;
  std::vector<Value> stringValues_;
  bool savedValues_ = false;  // the formulas take the values the file holds (savedByThisCalculation)
};

}  // namespace

Workbook& openXlsx(Application& app, const std::string& path) {
  Reader reader(path, readFileSideBySide(path, readLimits().maxFileBytes));
  return reader.read(app);
}

}  // namespace peltrix::sheet
