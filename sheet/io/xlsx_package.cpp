// The package's own parts: relationships and content types.
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"

namespace peltrix::sheet::io {

// Relationships keep the given order. Each type is kRelBase plus its last word, so "chart" becomes
// ".../relationships/chart".
std::string relationshipsXml(const std::vector<Relationship>& rels) {
  XmlWriter w;
  w.open("Relationships").attr("xmlns", kNsPkgRel);
  for (const auto& r : rels)
    w.open("Relationship").attr("Id", r.id).attr("Type", std::string(kRelBase) + r.type).attr("Target", r.target).close();
  return w.take();
}

// The Defaults cover every .rels, .xml and .vml part. Overrides for the workbook, styles, shared
// strings and app properties are written every time, followed by the caller's overrides in order,
// without removing duplicates. Part names must start with "/", as Package::add makes them.
std::string contentTypesXml(const std::vector<ContentTypeOverride>& overrides) {
  XmlWriter ct;
  ct.open("Types").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  ct.open("Default").attr("Extension", "rels").attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml").close();
  ct.open("Default").attr("Extension", "xml").attr("ContentType", "application/xml").close();
  ct.open("Default").attr("Extension", "vml").attr("ContentType", "application/vnd.openxmlformats-officedocument.vmlDrawing").close();
  ct.open("Override").attr("PartName", "/xl/workbook.xml").attr("ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml").close();
  ct.open("Override").attr("PartName", "/xl/styles.xml").attr("ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml").close();
  ct.open("Override").attr("PartName", "/xl/sharedStrings.xml").attr("ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml").close();
  ct.open("Override").attr("PartName", "/" + std::string(kAppPropertiesPart)).attr("ContentType", "application/vnd.openxmlformats-officedocument.extended-properties+xml").close();
  for (auto& [part, type] : overrides) ct.open("Override").attr("PartName", part).attr("ContentType", type).close();
  return ct.take();
}

// rId2 ties the package to docProps/app.xml, which the reader uses to decide whether the stored
// formula values can be kept.
std::string rootRelationshipsXml() {
  return relationshipsXml(
      {{"rId1", "officeDocument", "xl/workbook.xml"}, {"rId2", "extended-properties", std::string(kAppPropertiesPart)}});
}

// Application and AppVersion together identify this engine's calculation. Raising
// kCalculationVersion makes files saved earlier no longer match, so their formulas are calculated
// again.
std::string appPropertiesXml() {
  XmlWriter w;
  w.open("Properties").attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
  w.open("Application").text(kSavedByName).close();
  w.open("AppVersion").text(kCalculationVersion).close();
  return w.take();
}

}  // namespace peltrix::sheet::io
