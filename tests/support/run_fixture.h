// What the test fixtures of several folders share: sheet values printed
// readably in failure messages, the run's workbook set up afresh, scratch
// folders, and the readings of a generated raw file.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/run_state.h"
#include "common/services.h"
#include "sheet/workbook.h"

namespace peltrix::sheet {
inline void PrintTo(const Value& v, std::ostream* os) {
  switch (v.type()) {
    case Value::Type::Empty: *os << "(empty)"; break;
    case Value::Type::Number: *os << v.number(); break;
    case Value::Type::Text: *os << '"' << v.text() << '"'; break;
    case Value::Type::Boolean: *os << (v.boolean() ? "TRUE" : "FALSE"); break;
    case Value::Type::Error: *os << errorText(v.error()); break;
  }
}
}  // namespace peltrix::sheet

namespace peltrix::testing {

// An empty folder of its own under the temporary folder, named
// "peltrix_<prefix>_<pid>_<count>".
inline std::filesystem::path freshScratchFolder(const std::string& prefix) {
  static std::atomic<int> counter{0};
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("peltrix_" + prefix + "_" + std::to_string(::getpid()) + "_" +
                                     std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The readings of a raw file: the rows below the "Time [Sec]" line that start with a number.
inline std::vector<std::vector<double>> readRawReadings(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  bool inBlock = false;
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inBlock) {
      inBlock = line.rfind("Time [Sec]", 0) == 0;
      continue;
    }
    std::vector<double> row;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, ',')) {
      char* end = nullptr;
      const double v = std::strtod(field.c_str(), &end);
      if (field.empty() || *end != '\0') return rows;
      row.push_back(v);
    }
    if (row.empty()) break;
    rows.push_back(row);
  }
  return rows;
}

// The list and raw files of a generated batch in `folder` as the files of the run.
inline void useGeneratedBatchFiles(const std::filesystem::path& folder) {
  RunState& rs = run();
  rs.RawDataFolder = folder.string();
  rs.SelectedFileName = "LA25_List.xlsx";
  rs.FilePrefix = "LA25";
  rs.RawDataExt = ".csv";
}

// A test on the run's workbook: startRun begins afresh, openRunWorkbook adds
// the run's workbook to the application `excel`; TearDown resets the services
// and the run state.
class RunWorkbookTest : public ::testing::Test {
 protected:
  void TearDown() override { resetServices(); }

  // Fresh services and a new application without workbooks (the test has a
  // run state of its own).
  void startRun() {
    resetServices();
    excel = std::make_unique<sheet::Application>();
  }

  // The workbook `name` with the given sheets, added to `excel`, as the run's
  // workbook; message boxes are titled "Information".
  sheet::Workbook& openRunWorkbook(const std::string& name, std::initializer_list<const char*> sheets) {
    book = &excel->addWorkbook(name);
    for (const char* s : sheets) book->addSheet(s);
    RunState& rs = run();
    rs.ExcelApp = excel.get();
    rs.ExcelBook = book;
    rs.MsgTitle = "Information";
    return *book;
  }

  sheet::Sheet& sheetNamed(const std::string& name) {
    sheet::Sheet* s = book->sheet(name);
    if (!s) throw std::runtime_error("no sheet " + name);
    return *s;
  }

  std::unique_ptr<sheet::Application> excel;
  sheet::Workbook* book = nullptr;
};

}  // namespace peltrix::testing
