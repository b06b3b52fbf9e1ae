// The report window on its own: what its load reads from "Information" and
// proposes, the cells and members its controls write, the register of
// analysis requests of solution runs, and the checks of "Next" (a file name
// that would leave the report folder, the question before the last report is
// overwritten). None of these cases makes a report.
#include <gtest/gtest.h>

#include "app/tests/run_fixture.h"
#include "reportwindow/report_windows.h"
#include "sheet/io/files.h"

namespace peltrix::testing {
namespace {

class OutputReportWindow : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    RunState& r = run();
    r.AppFolder = program_.string();
    r.ExcelApp = &app_;
    book_ = &app_.addWorkbook("LA25_run_DataSummary.xlsx");
    r.ExcelBook = book_;
    r.WorkbookName = book_->name();
    r.DataKind = DataKind::Laser;
    r.UILanguage = "English";
    r.MsgTitle = "Information";
    r.AnalyzerList(1) = "First Analyst";
    r.LaserOutputFolder = laserOut().string();
    r.SolutionOutputFolder = (dir_ / "SOL").string();
    r.FilePrefix = "S2501";
    sheet::Sheet& info = book_->addSheet("Information");
    info.setValue(2, 3, Variant("LA25"));
    info.setValue(17, 5, Variant("2025-03-12_LA25"));
    reportwindow::InstallReportWindows();
  }
  void TearDown() override {
    run().ExcelApp = nullptr;
    run().ExcelBook = nullptr;
    RunTest::TearDown();
  }
  sheet::Sheet& info() { return *book_->sheet("Information"); }
  ui::Window& window() { return reportwindow::OutputReport(); }
  template <class T>
  T& control(const char* name) {
    return window().get<T>(name);
  }

  sheet::Application app_;
  sheet::Workbook* book_ = nullptr;
};

TEST_F(OutputReportWindow, LoadReadsInformationAndProposesTheFileName) {
  info().setValue(8, 3, Variant("Wang"));
  info().setValue(8, 5, Variant("Tel: 123"));
  info().setValue(11, 2, Variant("BySampOwner"));
  reportwindow::ShowOutputReport();
  // The contact is read before the owner box is filled, so both stay.
  EXPECT_EQ(info().text(8, 3), "Wang");
  EXPECT_EQ(info().text(8, 5), "Tel: 123");
  EXPECT_EQ(control<ui::TextBox>("FileName").text(), "LA25_Report_Wang");
  EXPECT_EQ(control<ui::TextBox>("Analyzer").text(), "First Analyst");
  EXPECT_EQ(info().text(11, 3), "First Analyst");
  EXPECT_FALSE(control<ui::TextBox>("GivenTime").text().empty());
  EXPECT_EQ(info().text(8, 4), control<ui::TextBox>("GivenTime").text()) << "today's date is written into D8";
  EXPECT_TRUE(control<ui::CheckBox>("ICPctname").checked());
  EXPECT_EQ(run().PreparedByOwner, 1);
  EXPECT_EQ(control<ui::DirListBox>("Dir1").path(), laserOut().string());
  EXPECT_EQ(run().SaveFolder, laserOut());
  EXPECT_FALSE(control<ui::ComboBox>("AnalysisBatch").visible()) << "a laser run has no register";
  EXPECT_EQ(window().caption(), "Information for Report");
}

TEST_F(OutputReportWindow, ChineseCaptions) {
  run().UILanguage = "中文";
  reportwindow::ShowOutputReport();
  EXPECT_EQ(window().caption(), "输出正式报告");
  EXPECT_EQ(control<ui::Label>("Label1").caption(), "文件保存位置");
  EXPECT_EQ(control<ui::CheckBox>("ICPctname").caption(), "样品前处理由送样人自己完成");
  EXPECT_EQ(control<ui::CheckBox>("FormatNotice").caption(), "定制收费通知");
  EXPECT_EQ(control<ui::CommandButton>("Command1").caption(), "下一步");
  reportwindow::ShowExportSPData();
  EXPECT_EQ(reportwindow::ExportSPData().caption(), "Save the selected single pulse data");
}

TEST_F(OutputReportWindow, AnEmptyOwnerProposesTheRunNameThenTheListPrefix) {
  reportwindow::ShowOutputReport();
  EXPECT_EQ(control<ui::TextBox>("FileName").text(), "2025-03-12_LA25_Report");
  ASSERT_EQ(script("set OutputReport.SYRen \"=cmd|' /C calc'!A0\"\n"), -1);
  EXPECT_EQ(control<ui::TextBox>("FileName").text(), "LA25_Report_=cmd|' /C calc'!A0");
  EXPECT_FALSE(info().hasFormula(8, 3)) << "the owner is cell text, never a formula";
  EXPECT_EQ(info().text(8, 3), "=cmd|' /C calc'!A0");
  EXPECT_EQ(run().SampleOwner, "=cmd|' /C calc'!A0");
}

// The name proposed when the window opens: the run's name (E17) and
// "_Report", else (a solution run has no run name) the batch prefix (C2),
// followed by the owner (C8) unless none is given; never "_Report" alone.
TEST_F(OutputReportWindow, TheProposedNameBeginsWithTheRunNameOrTheBatchPrefix) {
  const struct {
    const char *runName, *prefix, *owner, *proposed;
  } cases[] = {{"2025-03-12_LA25", "LA25", "", "2025-03-12_LA25_Report"},
               {"", "S2601", "", "S2601_Report"},
               {"", "S2601", "Optional", "S2601_Report"},
               {"", "S2601", "Wang", "S2601_Report_Wang"},
               {"", "", "", "Report"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.runName) + "|" + c.prefix + "|" + c.owner);
    info().setValue(17, 5, Variant(c.runName));
    info().setValue(2, 3, Variant(c.prefix));
    info().setValue(8, 3, Variant(c.owner));
    window().unload();  // loaded afresh, as the report window opens each time
    reportwindow::ShowOutputReport();
    EXPECT_EQ(control<ui::TextBox>("FileName").text(), c.proposed);
    EXPECT_EQ(run().ReportFileName, c.proposed);
  }
}

TEST_F(OutputReportWindow, NextRefusesANameThatLeavesTheFolderAndAsksBeforeOverwriting) {
  reportwindow::ShowOutputReport();
  ASSERT_EQ(script("set OutputReport.SYRen \"Zhang/Li\"\n"
                   "answer OK\n"
                   "click OutputReport.Command1\n"),
            -1);
  EXPECT_TRUE(window().visible());
  ASSERT_FALSE(ui::app().headless().shown().empty());
  EXPECT_NE(ui::app().headless().shown().back().request.prompt.find("\"LA25_Report_Zhang/Li\" cannot name the report"),
            std::string::npos);
  EXPECT_TRUE(info().text(2, 6).empty()) << "F2 is not written";

  // The folder and name of the last report: the question, and No changes nothing.
  info().setValue(2, 5, Variant(laserOut().string()));
  info().setValue(2, 6, Variant("LA25_Report_Zhang"));
  ASSERT_EQ(script("set OutputReport.SYRen Zhang\n"
                   "answer No \"Do you want to overwrite the previous report?\"\n"
                   "click OutputReport.Command1\n"),
            -1);
  EXPECT_TRUE(window().visible());
  EXPECT_EQ(info().text(2, 6), "LA25_Report_Zhang");
  EXPECT_TRUE(fs::is_empty(laserOut()));
}

TEST_F(OutputReportWindow, TheRegisterOfAnalysisRequests) {
  run().DataKind = DataKind::Solution;
  fs::create_directories(dir_ / "SOL");
  {
    sheet::Application a;
    sheet::Workbook& reg = a.addWorkbook("AnalysisRecord.xlsx");
    sheet::Sheet& s = reg.addSheet("Sheet1");
    s.setValue(1, 1, Variant("序号"));
    s.setValue(1, 2, Variant("分析批号"));
    s.setValue(1, 3, Variant("送样人姓名"));
    s.setValue(1, 4, Variant("样品编号"));
    s.setValue(1, 5, Variant("联系方式(电话)"));
    for (int r = 2; r <= 70; ++r) {
      const char* prefix = r == 3 ? "s" : r == 4 ? "7" : r % 2 ? "N" : "S";
      s.setValue(r, 2, Variant(std::string(prefix) + "2501-" + std::to_string(r)));
      s.setValue(r, 3, Variant("Owner" + std::to_string(r)));
      s.setValue(r, 4, Variant("HK" + std::to_string(r)));
      s.setValue(r, 5, Variant(13800000000.0 + r));
    }
    sheet::saveWorkbook(reg, (dir_ / "SOL" / "AnalysisRecord.xlsx").string());
  }
  reportwindow::ShowOutputReport();
  auto& batch = control<ui::ComboBox>("AnalysisBatch");
  EXPECT_TRUE(batch.visible());
  EXPECT_TRUE(control<ui::CheckBox>("AddSYRen").visible());
  EXPECT_EQ(batch.listCount(), 49) << "rows 2 to 60, less the small s and the digit, at most 49";
  EXPECT_EQ(batch.list(0), "S2501-2_Owner2_HK2_13800000002");
  EXPECT_EQ(batch.list(1), "N2501-5_Owner5_HK5_13800000005");
  // A batch fills owner and contact; its number differs from the prefix: one warning.
  ASSERT_EQ(script("answer OK \"The selected analysis batch number may be wrong. Be careful!\"\n"
                   "pick OutputReport.AnalysisBatch \"N2501-5_Owner5_HK5_13800000005\"\n"),
            -1);
  EXPECT_EQ(control<ui::TextBox>("SYRen").text(), "Owner5HK5");
  EXPECT_EQ(info().text(8, 5), "Tel: 13800000005");
  EXPECT_EQ(control<ui::TextBox>("FileName").text(), "LA25_Report_Owner5HK5");
  // With "add" ticked a second batch adds its owner.
  run().FilePrefix = "S2501-2";
  ASSERT_EQ(script("click OutputReport.AddSYRen\npick OutputReport.AnalysisBatch \"S2501-2_Owner2_HK2_13800000002\"\n"),
            -1);
  EXPECT_EQ(control<ui::TextBox>("SYRen").text(), "Owner5HK5&Owner2HK2");
  EXPECT_EQ(info().text(8, 5), "Tel: 13800000005");
}

}  // namespace
}  // namespace peltrix::testing
