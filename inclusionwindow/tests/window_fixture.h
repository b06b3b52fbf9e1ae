// The inclusion window on the small inclusion run of inclusions/tests: the
// window installed afresh in a reset application, beside a stand-in for the
// signal selection window whose "Calculate inclusion/host ratio" carries its
// check mark, as when the analyst has opened the inclusion window from there.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/cell_map.h"
#include "frame/workbook_frame.h"
#include "inclusions/tests/inclusion_fixture.h"
#include "inclusionwindow/detail.h"
#include "inclusionwindow/inclusion_window.h"
#include "shell/captions.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace peltrix::inclusionwindow::testing {

using namespace inclusions::testing;
namespace ic = frame::inclusion_columns;
using sheet::Value;

class InclusionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::app().reset();
    frame::spreadsheetView() = frame::SpreadsheetView{};
    run_ = buildInclusionRun();
    RunState& r = run();
    r.UILanguage = "English";
    shell::EnglishSharedCaptions();
    r.WorkbookName = r.ExcelBook->name();
    for (int a = 1; a <= 10; ++a)
      r.AnalysisTable(a).sample = sheetNamed("Information").text(100 + a, 2);
    r.ActiveSampNum = 4;
    signal_ = std::make_unique<ui::Window>("ChooseIntegral");
    signal_->setDesign([](ui::Window& w) {
      w.addMenu("mainmenu", "Setting").add("CalculateIHRatio", "Calculate inclusion/host ratio");
    });
    signal_->show();
    signal_->menu("CalculateIHRatio").setChecked(true);
  }
  void TearDown() override {
    InstallInclusionWindow();  // drops the loaded window
    signal_.reset();
    ui::app().reset();
    frame::QuitSpreadsheet();
    resetServices();
  }

  // Installs and shows the window (its load runs).
  ui::Window& open() {
    InstallInclusionWindow();
    Inclusion().show();
    return Inclusion();
  }
  // The analysis switch of the signal selection window.
  void switchTo(int n) {
    run().ActiveSampNum = n;
    LoadDataForInclusion(1);
  }

  template <class T>
  T& C(const char* name) {
    return Inclusion().get<T>(name);
  }
  ui::MenuItem& M(const char* name) { return Inclusion().menu(name); }
  void pick(const char* list, const std::string& entry) {
    auto& l = C<ui::ComboBox>(list);
    const int i = l.findItem(entry);
    ASSERT_GE(i, 0) << entry;
    l.pick(i);
  }
  void type(const char* box, const std::string& text) { C<ui::TextBox>(box).userSet(text); }
  void press(const char* button) { C<ui::CommandButton>(button).userClick(); }

  ui::HeadlessFrontEnd& headless() { return ui::app().headless(); }
  void answer(int code, const std::string& text = {}) {
    if (text.empty())
      headless().queueAnswer(code);
    else
      headless().queueAnswer(code, text);
  }
  // The texts of the message boxes shown so far, and forgets them.
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& m : headless().shown()) out.push_back(m.request.prompt);
    return out;
  }
  std::size_t shownCount() { return headless().shown().size(); }

  static sheet::Sheet& info() { return sheetNamed("Information"); }
  static Value cell(int row, int col) { return info().value(row, col); }
  static Value frameCell(frame::CellId id) { return frame::readCell(*run().ExcelBook, id); }

  InclusionRun run_;
  std::unique_ptr<ui::Window> signal_;
};

}  // namespace peltrix::inclusionwindow::testing
