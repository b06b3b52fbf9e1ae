// A minimal .xlsx package written by hand, for tests that need file content the engine
// itself would never write (formula text written elsewhere).
#pragma once

#include <fstream>
#include <string>

#include "sheet/io/zip_writer.h"

namespace peltrix::sheet::testfixture {

// The bytes of a one-sheet workbook whose sheet is named `sheetName` and whose
// <sheetData> element holds `rowsXml` (rows and cells as a file stores them); with
// `appProperties`, the content of docProps/app.xml's <Properties> (the application that
// saved it), and `calcPr`, the attributes of the workbook's <calcPr>.
inline std::string xlsxWithSheetData(const std::string& rowsXml, const std::string& sheetName = "Data",
                                     const std::string& appProperties = "", const std::string& calcPr = "") {
  std::string bytes;
  io::ZipStreamWriter z([&](std::string_view b) { bytes.append(b); }, "fixture.xlsx");
  z.add("[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)" +
            std::string(appProperties.empty() ? "" : R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)") +
            R"(</Types>)");
  z.add("_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)" +
            std::string(appProperties.empty() ? "" : R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)") +
            R"(</Relationships>)");
  if (!appProperties.empty())
    z.add("docProps/app.xml",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">)" +
              appProperties + "</Properties>");
  z.add("xl/workbook.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name=")" +
            sheetName + R"(" sheetId="1" r:id="rId1"/></sheets>)" +
            (calcPr.empty() ? std::string() : "<calcPr " + calcPr + "/>") + "</workbook>");
  z.add("xl/_rels/workbook.xml.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(</Relationships>)");
  z.add("xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rowsXml +
            "</sheetData></worksheet>");
  z.finish();
  return bytes;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace peltrix::sheet::testfixture
