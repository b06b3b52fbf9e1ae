// The caption tables: every window's Chinese set and its way back, the shared
// strings of both languages.
#include "fixture.h"

#include "shell/captions.h"

namespace peltrix::testing {
namespace {

// A window with one control or menu per row of its table, as designed.
void designFromTable(ui::Window& w) {
  // Builds one control or menu per table row, each with its English caption. A control already
  // made by an earlier row is skipped, so a name listed twice yields one control; an unknown kind
  // fails the test.
  for (const shell::CaptionRow& row : shell::CaptionTable(w.name())) {
    const std::string_view kind = row.kind;
    if (kind == "Form") w.setCaption(row.english);
    else if (kind == "Menu") { if (!w.findMenu(row.control)) w.addMenu(row.control, row.english); }
    else if (w.findControl(row.control)) continue;
    else if (kind == "Label") w.add<ui::Label>(row.control).setCaption(row.english);
    else if (kind == "CheckBox") w.add<ui::CheckBox>(row.control).setCaption(row.english);
    else if (kind == "OptionButton") w.add<ui::OptionButton>(row.control).setCaption(row.english);
    else if (kind == "Frame") w.add<ui::Frame>(row.control).setCaption(row.english);
    else if (kind == "CommandButton") w.add<ui::CommandButton>(row.control).setCaption(row.english);
    else FAIL() << "unknown kind " << kind;
  }
}

// Every kind other than Form and Menu must be a CaptionedControl, otherwise the reference
// dynamic_cast throws std::bad_cast.
std::string captionOf(ui::Window& w, const shell::CaptionRow& row) {
  const std::string_view kind = row.kind;
  if (kind == "Form") return w.caption();
  if (kind == "Menu") return w.menu(row.control).caption();
  return dynamic_cast<ui::CaptionedControl&>(w.control(row.control)).caption();
}

TEST(Captions, EveryWindowSetGoesToChineseAndBack) {
  ui::app().reset();
  // Ten windows have tables. Each one is loaded with the table-built design, switched to Chinese
  // and then back to English.
  EXPECT_EQ(shell::CaptionTableWindows().size(), 10u);
  for (std::string_view table : shell::CaptionTableWindows()) {
    const std::string name(table);
    SCOPED_TRACE(name);
    ui::Window w(name);
    w.setDesign(designFromTable);
    w.load();
    const auto rows = shell::CaptionTable(name);
    ASSERT_FALSE(rows.empty());
    shell::ApplyChineseCaptions(w);
    // A control named twice (the signal window's filter menus) shows its last row.
    for (const auto& row : rows) {
      // A row overridden by a later row with the same kind and control is not checked in Chinese,
      // because the last applied caption wins. The English check covers every row, so repeated
      // rows must share their English text.
      bool later = false;
      for (const auto* r = &row + 1; r != rows.data() + rows.size(); ++r)
        later |= std::string_view(r->control) == row.control && std::string_view(r->kind) == row.kind;
      if (!later) {
        EXPECT_EQ(captionOf(w, row), row.chinese) << row.control;
      }
    }
    shell::ApplyEnglishCaptions(w);
    for (const auto& row : rows) EXPECT_EQ(captionOf(w, row), row.english) << row.control;
  }
  // The administrator dialog has no caption table.
  EXPECT_TRUE(shell::CaptionTable("ConfirmAdminstrator").empty());
}

TEST(Captions, ExactTextsAreKept) {
  ui::app().reset();
  ui::Window w("ChooseIntegral");
  w.setDesign(designFromTable);
  shell::ChineseChooseIntegral(w);
  // Leading spaces and spacing inside the texts are kept exactly. The Inclusion set also writes a
  // shared help string into the run's captions.
  EXPECT_EQ(w.menu("FilterPeakSigAll").caption(), "    滤掉异常峰值");
  EXPECT_EQ(w.get<ui::CheckBox>("SHElement").caption(), "隐藏");
  ui::Window inclusion("Inclusion");
  inclusion.setDesign(designFromTable);
  shell::ChineseInclusion(inclusion);
  EXPECT_EQ(inclusion.get<ui::Label>("Label5").caption(), " BulkSal = 总盐度:   BulkCom = 总含量");
  EXPECT_EQ(run().Captions[Caption::InclusionSetupHelpText], "请先选择包裹体类型和寄主矿物扣除方法.");
}

TEST(Captions, MissingControlStopsTheSet) {
  ui::app().reset();
  ui::Window w("PeltrixM");
  w.setDesign([](ui::Window& win) {
    win.add<ui::Frame>("Frame3").setCaption("Calibration Information");
    win.add<ui::CommandButton>("DataCalibration").setCaption("Calibration + Correction");
  });
  w.load();
  // The design lacks controls that the Chinese set needs, so the set throws at the first missing
  // one. Captions set before it, the form and Frame3, stay changed, while DataCalibration keeps
  // its English caption.
  EXPECT_THROW(shell::ChinesePeltrixM(w), ui::ControlError);
  EXPECT_EQ(w.caption(), "初始设置");
  EXPECT_EQ(w.get<ui::Frame>("Frame3").caption(), "校正信息");
  EXPECT_EQ(w.get<ui::CommandButton>("DataCalibration").caption(), "Calibration + Correction");
}

TEST(Captions, IsotopeSettingsNameTheInterferingElements) {
  ui::app().reset();
  ui::Window w("IsotopeCorCal");
  w.setDesign(designFromTable);
  run().InterfElement(1) = "Yb";
  run().InterfElement(2) = "Lu";
  // The caption begins with the two interfering element names joined together, so changing the
  // first element changes its opening letters.
  shell::ChineseIsotopeCorCal(w);
  EXPECT_EQ(run().Captions[Caption::MeasuredbySTD], "YbLu标准独立测定");
  run().InterfElement(1) = "Rb";
  shell::ChineseIsotopeCorCal(w);
  EXPECT_EQ(run().Captions[Caption::MeasuredbySTD].rfind("RbLu", 0), 0u);
  EXPECT_EQ(run().Captions[Caption::FFMethod], "分馏因子计算方法");
}

TEST(Captions, SharedStringsOfEachLanguage) {
  shell::ChineseSharedCaptions();
  EXPECT_EQ(run().MsgTitle, "提示信息");
  // The Chinese set leaves AddIsotope untouched. The English set writes its shared strings but
  // does not touch HelpCaption, which keeps the Chinese text.
  EXPECT_TRUE(run().Captions[Caption::AddIsotope].empty());  // the Chinese set writes none
  EXPECT_EQ(run().HelpCaption, "帮助");
  EXPECT_EQ(run().Captions[Caption::IntegratingTime], "积分时间: ");
  shell::EnglishSharedCaptions();
  EXPECT_EQ(run().MsgTitle, "Information");
  EXPECT_EQ(run().Captions[Caption::AddIsotope], "Add isotope");
  EXPECT_EQ(run().Captions[Caption::Delete], "Delete ");
  EXPECT_EQ(run().Captions[Caption::PreferredRatio1s], "Set 1s of preferred ratios to be ");
  EXPECT_TRUE(run().Captions[Caption::HostSubtractHelpText].empty());
  EXPECT_EQ(run().HelpCaption, "帮助");  // the English set leaves the Chinese-only strings
}

}  // namespace
}  // namespace peltrix::testing
