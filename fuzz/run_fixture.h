// The run of the import steps for the fuzz targets: a fresh run state and
// calculation workbook per input, message boxes answered without a screen,
// and the program folder in the scratch folder. A stop of the run after its
// message (ui::ProgramEnd) and a failure passed to the run driver
// (std::exception) are the refusals; anything else is a finding.
#pragma once

#include <initializer_list>
#include <memory>

#include "common/run_state.h"
#include "common/services.h"
#include "fuzz/fuzz_util.h"
#include "sheet/workbook.h"

namespace peltrix::fuzz {

class FuzzRun {
 public:
  explicit FuzzRun(std::initializer_list<const char*> sheets = {"Information", "Report", "Calculation", "R.V."},
                   int answer = kAnswerYes) {
    resetServices();
    excel_ = std::make_unique<sheet::Application>();
    book_ = &excel_->addWorkbook("Book1");
    for (const char* s : sheets) book_->addSheet(s);
    RunState& rs = run();
    rs.ExcelApp = excel_.get();
    rs.ExcelBook = book_;
    rs.MsgTitle = "Information";
    rs.AppFolder = scratchFolder().string();
    services().message = [answer](const std::string&, MsgStyle, const std::string&) { return answer; };
  }
  ~FuzzRun() { resetServices(); }
  sheet::Workbook& book() { return *book_; }

 private:
  FreshRunState state_;  // the input's own run state, dropped with the run
  std::unique_ptr<sheet::Application> excel_;
  sheet::Workbook* book_ = nullptr;
};

}  // namespace peltrix::fuzz
