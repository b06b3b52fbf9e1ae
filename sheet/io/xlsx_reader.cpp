// Reads .xlsx files: what the writer of this engine writes (values, formulas,
// styles, comments, conditional formats, merges, visibility, widths, panes,
// autofilter, charts) and plain files of other programs (values, formulas
// including shared ones, number formats, fonts, fills, visibility). This file
// opens the package, loads its parts and hands each to the reader of its part
// (xlsx_read_parts.h).
#include <map>

#include "sheet/io/chart_xml.h"
#include "sheet/io/files.h"
#include "sheet/io/loading.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"
#include "sheet/io/zip.h"

namespace peltrix::sheet {

namespace {

using namespace io;

class Reader {
 public:
  Reader(const std::string& path, std::string bytes) : path_(path), zip_(path, std::move(bytes)) {}

  Workbook& read(Application& app) {
    // The workbook part, from the package relationships.
    std::string bookPart = "xl/workbook.xml";
    {
      pugi::xml_document doc;
      bookPart = relatedPart(load("_rels/.rels", doc, false), "", "officeDocument", bookPart);
    }
    pugi::xml_document bookDoc;
    auto book = load(bookPart, bookDoc);
    if (localName(book) != "workbook") throw FileError(path_, "not a workbook file");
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
    }

    LoadingBook lb(app, path_);
    std::vector<Sheet*> loaded;
    for (const SheetEntry& entry : readWorkbookSheets(book)) {
      Sheet& s = lb.addSheet(entry.name);
      if (entry.visibility != Visibility::Visible) s.setVisibility(entry.visibility);
      auto it = bookRels.find(entry.relId);
      if (it == bookRels.end()) throw FileError(path_, "the sheet " + entry.name + " has no part");
      readSheetPart(s, it->second);
      loaded.push_back(&s);
    }
    for (auto dn : children(child(book, "definedNames"), "definedName")) {
      auto local = attribute(dn, "localSheetId");
      if (!local || local.as_uint() >= loaded.size()) continue;
      readPrintName(loaded[local.as_uint()]->decor().pageSetup, attribute(dn, "name").value(), dn.text().get());
    }
    return lb.finish();
  }

 private:
  pugi::xml_node load(const std::string& part, pugi::xml_document& doc, bool required = true) {
    if (!zip_.has(part)) {
      if (required) throw FileError(path_, "the part " + part + " is missing");
      return {};
    }
    std::string data = zip_.read(part);
    auto res = doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                               pugi::encoding_utf8);
    if (!res) throw FileError(path_, "the part " + part + " is damaged (" + res.description() + ")");
    return doc.document_element();
  }

  // Relationship id -> part name, for the rels of `part`.
  std::map<std::string, std::string> rels(const std::string& part) {
    pugi::xml_document doc;
    return readRelationships(load(relationshipsPartName(part), doc, false), partFolder(part));
  }

  void readSheetPart(Sheet& s, const std::string& part) {
    pugi::xml_document doc;
    auto root = load(part, doc);
    auto r = rels(part);
    if (localName(root) == "chartsheet") {
      s.decor().chartSheet = true;
      if (auto dr = child(root, "drawing")) readDrawing(s, r[attribute(dr, "id").value()], true);
      return;
    }
    if (localName(root) != "worksheet") return;  // dialog/macro sheets: kept as empty sheets
    SheetDecor& d = s.decor();
    readSheetView(root, d);
    readColumns(root, d);
    readCells(s, child(root, "sheetData"), styles_, strings_, path_);
    readPageSetup(d.pageSetup, root);
    if (auto f = readAutoFilter(root)) d.autoFilter = *f;
    readMerges(root, d);
    readConditionalFormats(root, styles_.dxfs, d);
    if (auto dr = child(root, "drawing")) readDrawing(s, r[attribute(dr, "id").value()], false);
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

  void readDrawing(Sheet& s, const std::string& part, bool chartSheet) {
    if (part.empty()) return;
    pugi::xml_document doc;
    auto root = load(part, doc, false);
    if (!root) return;
    auto r = rels(part);
    SheetDecor& d = s.decor();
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
};

}  // namespace

Workbook& openXlsx(Application& app, const std::string& path) {
  std::string bytes = readFileBytes(path, readLimits().maxFileBytes);
  Reader reader(path, std::move(bytes));
  return reader.read(app);
}

}  // namespace peltrix::sheet
