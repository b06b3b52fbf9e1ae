// A small calculation workbook of a solution run for the report steps: its
// "Information" with the counts and the duplicate list, and a "Report" of
// three elements (blank and BCR-2G with their reference rows, a QC analysis,
// a mixed standard, samples measured twice and three times).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/run_state.h"
#include "common/services.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "reports/duplicates.h"
#include "reports/number_formats.h"
#include "sheet/workbook.h"

namespace peltrix::testing {

namespace fs = std::filesystem;

class SolutionReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices();
    frame::programHooks() = frame::ProgramHooks{};
    RunState& r = run();
    r.ExcelApp = &app_;
    book_ = &app_.addWorkbook("S2501_CalibratedData.xlsx");
    r.ExcelBook = book_;
    r.WorkbookName = book_->name();
    r.DataKind = DataKind::Solution;
    book_->addSheet("Information");
    book_->addSheet("Report");
    fillReport(elements_);
  }
  void TearDown() override {
    while (app_.workbookCount() > 0) app_.closeWorkbook(app_.workbookAt(0));
    run().ExcelApp = nullptr;
    run().ExcelBook = nullptr;
  }

  // The rows of "Report": number, sample name, analysis number, dilution, contents.
  struct Row {
    Variant number;
    std::string name, analysis;
    Variant dilution;
    std::vector<double> values;
  };
  std::vector<Row> rows() const {
    return {
        {1, "BLK1", "BLANK", 1, {0.001, 0.002, 0}},
        {Variant(), "Ref", "BLANK", Variant(), {0, 0, 0}},
        {2, "BCR-2G", "BCR-2G", 1000, {24.9, 53.1, 28.7}},
        {Variant(), "Ref", "BCR-2G", Variant(), {25, 53, 28}},
        {3, "MIXQC", "ElementQC", 1, {10.1, 10.2, 9.9}},
        {4, "HK12", "4", 1500, {30.2, 60.1, 31.0}},
        {5, "HK12b", "5", 1500, {30.8, 59.0, 31.0}},
        {6, "STD1", "MEleSTD", 1, {1, 1, 1}},
        {7, "TB03", "7", 1200, {12.0, 25.0, 14.0}},
        {8, "TB03", "8", 1200, {15.0, 25.0, 14.0}},
        {9, "TB03", "9", 1200, {11.0, 26.0, 14.5}},
        {10, "GX1", "", 1300, {0.5, 1.5, 2.5}},
    };
  }

  void fillReport(const std::vector<std::string>& elements) {
    RunState& r = run();
    sheet::Sheet& report = *book_->sheet("Report");
    const auto rs = rows();
    const int n = static_cast<int>(elements.size());
    r.IsotopeNum = n;
    r.AnalysisNum = kAnalyses;
    r.StdNum = kReferenceMaterials;
    r.EleStdAnalysisNum = kStandardAnalyses;
    report.setValue(1, 1, Variant("Number"));
    report.setValue(1, 2, Variant("Sample Name"));
    report.setValue(1, 3, Variant("Analysis No."));
    report.setValue(1, 4, Variant("Dilution Factor"));
    report.setValue(3, 2, Variant("Comments"));
    for (int i = 0; i < n; ++i) report.setValue(1, 5 + i, Variant(elements[static_cast<std::size_t>(i)]));
    report.setValue(1, 5 + n, Variant("Corrected Eu"));
    for (std::size_t k = 0; k < rs.size(); ++k) {
      const int row = 4 + static_cast<int>(k);
      report.setValue(row, 1, rs[k].number);
      report.setValue(row, 2, Variant(rs[k].name));
      if (!rs[k].analysis.empty()) report.setValue(row, 3, Variant(rs[k].analysis));
      report.setValue(row, 4, rs[k].dilution);
      for (int i = 0; i < n && i < 3; ++i) report.setValue(row, 5 + i, Variant(rs[k].values[static_cast<std::size_t>(i)]));
    }
  }

  // The duplicate list of "Information": C35 the count, rows 35 and 36 from D.
  void pairs(const std::vector<std::pair<std::string, std::string>>& list) {
    sheet::Sheet& info = *book_->sheet("Information");
    info.setValue(35, 3, Variant(static_cast<double>(list.size())));
    for (std::size_t i = 0; i < list.size(); ++i) {
      const int col = 4 + static_cast<int>(i);
      if (!list[i].first.empty()) info.setValue(35, col, Variant(list[i].first));
      if (!list[i].second.empty()) info.setValue(36, col, Variant(list[i].second));
    }
    run().DupPairNum = static_cast<int>(list.size());
    pairCount_ = static_cast<std::int32_t>(list.size());
  }

  // The run of "Report" as the report steps take it: its analyses and
  // channels, its reference materials and their analyses, its pairs.
  static constexpr std::int32_t kAnalyses = 10, kReferenceMaterials = 2, kStandardAnalyses = 2;
  std::int32_t channels() const { return static_cast<std::int32_t>(elements_.size()); }
  reports::DuplicateInputs duplicateInputs() const {
    return {kAnalyses, channels(), kStandardAnalyses, pairCount_, false};
  }
  void buildLastReport() { reports::BuildLastReport(*book_, kAnalyses, channels(), kReferenceMaterials); }

  sheet::Sheet& sheet(const char* name) { return *book_->sheet(name); }

  sheet::Application app_;
  sheet::Workbook* book_ = nullptr;
  std::vector<std::string> elements_ = {"La", "Ce", "Nd"};
  std::int32_t pairCount_ = 0;
};

}  // namespace peltrix::testing
