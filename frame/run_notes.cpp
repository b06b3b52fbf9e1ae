#include "frame/run_notes.h"

#include <algorithm>

#include "frame/cell_map.h"
#include "sheet/workbook.h"
#include "ui/start_state.h"

namespace peltrix::frame {

namespace {

std::vector<std::string>& notes() {
  static std::vector<std::string> all;
  return all;
}

constexpr const char* kTitle = "Notes";

// The row of the notes' title in "Report" (0: none): the last "Notes" in
// column A under an empty cell.
std::int32_t notesTitleRow(sheet::Sheet& report) {
  for (std::int32_t r = report.usedRange().row2; r >= 2; --r)
    if (report.text(r, 1) == kTitle && report.text(r - 1, 1).empty()) return r;
  return 0;
}

}  // namespace

void addRunNote(std::string note) {
  auto& all = notes();
  if (std::find(all.begin(), all.end(), note) == all.end()) all.push_back(std::move(note));
}

const std::vector<std::string>& runNotes() { return notes(); }

void dropRunNotes(const std::function<bool(const std::string&)>& drop) { std::erase_if(notes(), drop); }

void clearRunNotes() {
  notes().clear();
  channelMarks().clear();
}

std::vector<ChannelMark>& channelMarks() {
  static std::vector<ChannelMark> marks;
  return marks;
}

// The notes and marks last one run; a process that serves several (a test program) starts each
// without those of the one before.
const ui::StartState runNotesAtStart(ui::Layer::Frame, clearRunNotes);

const ChannelMark* channelMark(int analysis, int column) {
  for (const ChannelMark& m : channelMarks())
    if (m.analysis == analysis && m.column == column) return &m;
  return nullptr;
}

void addAnalysisComment(sheet::Sheet& info, int analysis, const std::string& note) {
  const std::int32_t row = analysisRow(analysis);
  const std::string comment = info.text(row, analysis_columns::kComment);
  if (comment.find(note) != std::string::npos) return;
  info.setValue(row, analysis_columns::kComment, sheet::Value(comment.empty() ? note : comment + "; " + note));
}

std::string notesMessage(const std::string& title, const std::vector<std::string>& lines) {
  constexpr std::size_t kShown = 25;
  std::string text = title;
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += "\n" + lines[i];
  if (lines.size() > kShown)
    text += "\n… and " + std::to_string(lines.size() - kShown) + " more (see the notes of \"Report\").";
  return text;
}

void writeRunNotes(sheet::Workbook& wb) {
  sheet::Sheet* report = wb.sheet("Report");
  if (report == nullptr || notes().empty()) return;
  const sheet::CellRect used = report->usedRange();
  // A block written before (the title in column A, notes below it) is replaced.
  std::int32_t top = notesTitleRow(*report);
  if (top > 0) {
    report->clearContents(sheet::CellRect{top, 1, used.row2, 1});
  } else {
    top = used.rows() > 0 ? used.row2 + 2 : 1;
  }
  report->setValue(top, 1, sheet::Value(kTitle));
  for (std::size_t i = 0; i < notes().size(); ++i)
    report->setValue(top + 1 + static_cast<std::int32_t>(i), 1, sheet::Value(notes()[i]));
}

std::vector<std::string> savedRunNotes(sheet::Sheet& report) {
  std::vector<std::string> saved;
  const std::int32_t top = notesTitleRow(report);
  if (top == 0) return saved;
  for (std::int32_t r = top + 1; !report.text(r, 1).empty(); ++r) saved.push_back(report.text(r, 1));
  return saved;
}

}  // namespace peltrix::frame
