/*
 * Provides the element–oxide conversion table and three information windows: the factor table with
 * a small Mg# calculator, the signal-selection advice, and the reference list. The three windows
 * are created together by InstallViewerWindows and live in one static holder that is emptied when
 * the program's start state is restored; the accessors throw until they are installed again. Each
 * window gets a design function that places its controls, and the advice window is filled at every
 * load in the interface's language. Text heights are measured through the front end, and a window
 * grows to fit whatever does not fit the fixed design. ShowSelectedContent shows whichever window
 * a startup setting names, then clears that setting.
 */
#include "viewer/content_viewer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>
#include <string>

#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/settings.h"
#include "ui/start_state.h"

namespace peltrix::viewer {

namespace {

// The table's own fixed values: each number is the text the window shows,
// trailing zeros included (the atomic weights are the rounded ones the factors
// were worked out with, O = 16.00). NiO/Ni reads 1.2726, the molar-mass ratio
// that both 58.69 and the row's own Ni/NiO 0.7858 give (the received table's
// 1.2716 gives neither). The last row, FeO/MnO 1.0037 and Fe2O3/MnO 0.9031, is
// no element-oxide conversion and no molar-mass ratio of its labels; its
// meaning is not known here, so it stands as received.
constexpr FactorRow kTable[kFactorRows] = {
    {"Si", "28.09", "SiO2/Si", "2.1392", "Si/SiO2", "0.4675"},
    {"Ti", "47.88", "TiO2/Ti", "1.6683", "Ti/TiO2", "0.5994"},
    {"Al", "26.98", "Al2O3/2Al", "1.8895", "2Al/Al2O3", "0.5292"},
    {"Fe", "55.85", "Fe2O3/2Fe", "1.4297", "2Fe/Fe2O3", "0.6994"},
    {"Fe", "55.85", "FeO/Fe", "1.2865", "Fe/FeO", "0.7773"},
    {"Mn", "54.94", "MnO/Mn", "1.2912", "Mn/MnO", "0.7745"},
    {"Mg", "24.31", "MgO/Mg", "1.6582", "Mg/MgO", "0.6031"},
    {"Ca", "40.08", "CaO/Ca", "1.3992", "Ca/CaO", "0.7147"},
    {"Na", "22.99", "Na2O/2Na", "1.3480", "2Na/Na2O", "0.7419"},
    {"K", "39.098", "K2O/2K", "1.2046", "2K/K2O", "0.8301"},
    {"P", "30.974", "P2O5/2P", "2.2914", "2P/P2O5", "0.4364"},
    {"Cr", "52.0", "Cr2O3/2Cr", "1.4615", "2Cr/Cr2O3", "0.6842"},
    {"Ni", "58.69", "NiO/Ni", "1.2726", "Ni/NiO", "0.7858"},
    {"", "", "HfO2/Hf", "1.1793", "Hf/HfO2", "0.8480"},
    {"", "", "ZrO2/Zr", "1.3508", "Zr/ZrO2", "0.7403"},
    {"", "", "Fe2O3/2FeO", "1.1113", "2FeO/Fe2O3", "0.8998"},
    {"", "", "FeO/MnO", "1.0037", "Fe2O3/MnO", "0.9031"},
};

struct ViewerWindows {
  ui::Window elementOxide{"ElementOxideT"};
  ui::Window tips{"ImportantInformation"};
  ui::Window references{"ReferenceList"};
};

// The one holder of the viewer's windows; empty until InstallViewerWindows fills it.
std::unique_ptr<ViewerWindows>& windows() {
  ui::app();  // constructed first, so the application outlives the windows
  static std::unique_ptr<ViewerWindows> w;
  return w;
}

// Restoring the start state destroys all three windows, so a later accessor call throws until they
// are installed again.
const ui::StartState viewerWindowsAtStart(ui::Layer::Windows, [] { windows().reset(); });

ViewerWindows& all() {
  // Every accessor goes through this check, so a window is never used before installation or after
  // the start state is put back.
  if (!windows()) throw ui::StatementFailure("the viewer's windows are not installed");
  return *windows();
}

// A text as a number: blanks around it are allowed, the whole rest must be
// one decimal number ("." as the separator).
std::optional<double> readNumber(std::string_view text) {
  // Works on a copy so that blanks can be trimmed; a text of blanks only is no number.
  std::string s(text);
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  // Keeps the span from the first to the last non-blank character: "  1.5 " gives "1.5".
  s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
  // Only digits, '.', signs and exponent letters may pass, so hex forms, "inf", "nan" and comma
  // separators are turned away before strtod sees them.
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod must use up the whole text and give a finite value: "1.2.3" stops at the second dot and
  // "1e999" overflows, and both are refused.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The number format "0.00": two decimals, halves away from zero.
std::string twoDecimals(double v) {
  // 0.125 becomes 12.5 hundredths, which rounds to 13, giving "0.13".
  const double r = std::round(v * 100.0) / 100.0;
  char buf[64];
  // A value that rounds to zero from below, such as -0.001, would print "-0.00"; comparing it with
  // zero prints "0.00" instead.
  std::snprintf(buf, sizeof buf, "%.2f", r == 0 ? 0.0 : r);
  return buf;
}

// The height a label needs for its text at the width, twips.
int textHeight(const ui::Label& l, int width, std::string_view text) {
  // The front end measures the label's own font at the given width, so the height follows the
  // fonts of the screen in use.
  return ui::app().frontEnd().textHeight(l.font(), width, text);
}

// The window grows (never shrinks) so that content reaching down to `bottom`
// (twips, client area) stays in it, with the window's frame and a margin.
void fitWindowHeight(ui::Window& w, int bottom) {
  // With content reaching 4500 twips, 4500 + 600 = 5100 exceeds the tips window's design height of
  // 4695, so that window grows to 5100.
  constexpr int kFrameAndMargin = 600;
  ui::Rect g = w.geometry();
  if (bottom + kFrameAndMargin > g.height) {
    g.height = bottom + kFrameAndMargin;
    w.setGeometry(g);
  }
}

// Lays out the factor table, one row per kTable entry, above a frame holding the Mg# calculator;
// all sizes and positions are in twips.
void designElementOxide(ui::Window& w) {
  using namespace ui;
  w.setCaption("Transformation coefficient of element and oxide");
  w.setBorderStyle(BorderStyle::FixedDialog);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterScreen);
  w.setGeometry({0, 0, 6480, 8610});
  w.setFont({"Times New Roman", 9});
  // The three column headings share one top and width and differ only in their left edge.
  auto heading = [&](const char* name, const char* text, int left) {
    auto& l = w.add<Label>(name, nullptr, {left, 120, 1600, 255});
    l.setCaption(text);
    l.setAlignment(Alignment::Center);
  };
  heading("AtomicWeightHead", "Atomic weight", 840);
  heading("OxideElementHead", "Oxide/Element", 2520);
  heading("ElementOxideHead", "Element/Oxide", 4440);
  // Table values go in disabled text boxes, so they are shown but cannot be edited.
  auto number = [&](const std::string& name, const char* text, int left, int top) {
    auto& t = w.add<TextBox>(name, nullptr, {left, top, 855, 315});
    t.setText(text);
    t.setAlignment(Alignment::Center);
    t.setEnabled(false);
  };
  for (int i = 0; i < kFactorRows; ++i) {
    const FactorRow& row = kTable[i];
    const std::string n = std::to_string(i + 1);
    // The last two rows, i = 15 and 16, sit 240 twips lower to leave a gap: row 17 starts at 480 +
    // 16 × 330 + 240 = 6000 and ends at 6315, above the frame at 6720.
    const int top = 480 + i * 330 + (i >= 15 ? 240 : 0);
    // Labels sit 30 twips below the row top so that their 255-high text stays within the 315-high
    // boxes beside them.
    w.add<Label>("Element" + n, nullptr, {240, top + 30, 500, 255}).setCaption(row.element);
    number("AtomicWeight" + n, row.atomicWeight, 840, top);
    w.add<Label>("OxideLabel" + n, nullptr, {1800, top + 30, 1000, 255}).setCaption(row.oxideLabel);
    number("OxideFactor" + n, row.oxideFactor, 2880, top);
    w.add<Label>("ElementLabel" + n, nullptr, {3840, top + 30, 1100, 255}).setCaption(row.elementLabel);
    number("ElementFactor" + n, row.elementFactor, 5040, top);
  }
  auto& frame = w.add<Frame>("Frame1", nullptr, {240, 6720, 5895, 1335});
  frame.setCaption("Mg# calculation for basalt-peridotite");
  const char* labels[] = {"KdFe/Mg", "Mg# of melt", "Mg# of peridotite", "Mg# of melt"};
  const char* boxes[] = {"KdMgFe", "MgMelt1", "MgPer", "MgMelt2"};
  // Four label and box pairs, 1440 twips apart, run across the frame in the order Kd, melt Mg#,
  // peridotite Mg#, melt Mg#.
  for (int i = 0; i < 4; ++i) {
    auto& l = w.add<Label>("MgLabel" + std::to_string(i + 1), &frame, {120 + i * 1440, 300, 1380, 255});
    l.setCaption(labels[i]);
    l.setAlignment(Alignment::Center);
    auto& t = w.add<TextBox>(boxes[i], &frame, {120 + i * 1440, 660, 1260, 375});
    t.setAlignment(Alignment::Center);
  }
  // The boxes are found again by the names given just above so the event handlers can read and
  // write them.
  auto& kd = w.get<TextBox>("KdMgFe");
  kd.setText("0.30");
  auto& melt = w.get<TextBox>("MgMelt1");
  auto& per = w.get<TextBox>("MgPer");
  per.setBackColor(colors::Green);
  auto& melt2 = w.get<TextBox>("MgMelt2");
  // The second melt box only shows a result, so it is disabled.
  melt2.setEnabled(false);
  // With Kd 0.30, a melt Mg# of 0.5 gives 0.77 in the peridotite box; a result of nullopt leaves
  // the box as it was.
  melt.on(Event::Change, [&] {
    if (auto t = PeridotiteMgFromMelt(kd.text(), melt.text())) per.setText(*t);
  });
  // Editing the peridotite box works back to a melt Mg#, written to the second melt box and never
  // to the box that was typed in.
  per.on(Event::Change, [&] {
    if (auto t = MeltMgFromPeridotite(kd.text(), per.text())) melt2.setText(*t);
  });
}

// Only the frame and seven empty labels are made here; their text, color and place are set by
// loadTips at each load.
void designTips(ui::Window& w) {
  using namespace ui;
  w.setCaption("Suggestions for signal selection of LA-ICP-MS analysis");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterScreen);
  w.setGeometry({0, 0, 10740, 4695});
  w.setFont({"Times New Roman", 9});
  // Label1 to Label7 are the names loadTips looks up.
  for (int i = 1; i <= 7; ++i) w.add<Label>("Label" + std::to_string(i));
}

void loadTips(ui::Window& w) {
  using namespace ui;
  struct Line {
    Color color;
    int height;
    const char* text;
  };
  // The advice in the interface's language, its title with it.
  static const Line english[] = {
      {colors::Black, 1200,
       "      The isotope fractionation of laser ablation depends closely on the ablation depth, the spot size and "
       "the laser energy. Within one analytical sequence the spot size and the laser energy are usually fixed, so "
       "the difference in ablation depth decides above all whether the external standard corrects the samples "
       "soundly and gives correct results. For zircon U-Pb dating the non-linear change of the elemental "
       "fractionation with time is the greatest obstacle to correct and accurate ages, and this non-linear "
       "fractionation weighs on U-Pb ages most with small spots (below 20 μm, say). For the samples to be "
       "corrected soundly, follow these rules when you select the signals:"},
      {colors::Red, 795,
       "****The integration intervals of the external standards and of the samples (their start and their length) "
       "should be as alike as possible, so that the external standard corrects the isotope fractionation of the "
       "measurement. Make it a habit to note and explain abnormal signals or data when you set the integration "
       "intervals: when you sort out the data, it gives you a reason to keep or reject an analysis!!"},
      {colors::Black, 300, "Steps suggested for setting the best integration intervals:"},
      {colors::Blue, 250,
       "1. First look at the signals of all analyses and choose the best common integration time, so that most "
       "analyses share one integration time;"},
      {colors::Blue, 255,
       "2. With the fixed integration time, first adjust the start of the integration intervals of the external "
       "standard's analyses (such as 91500);"},
      {colors::Blue, 255,
       "3. With the fixed integration time, move the integration intervals of the samples to their best place. "
       "Note the analyses whose best signal is shorter than the fixed integration time;"},
      {colors::Blue, 255,
       "4. Remove the fixed integration time and adjust, one by one, the intervals of the analyses whose best "
       "signal is shorter than the fixed integration time."},
  };
  // Both arrays hold seven entries in the same order, one per label, so either can be indexed by
  // the same loop.
  static const Line chinese[] = {
      {colors::Black, 1200,
       "　　激光剥蚀过程引起的同位素分馏与剥蚀深度、剥蚀孔径和激光能量等密切相关。对于给定的分析序列，剥蚀孔径和激光能量一般是固定的，剥蚀深度差异是影响利用外标能否对实际样品有效校正而获得正确结果的主要因素。对于锆石U-Pb同位素定年，元素分馏效应随时间的非线性变化是获得正确、准确年龄结果的最大障碍。而且，这种非线性同位素分馏在小激光束斑条件下（如<20μm）对U-Pb年龄的制约变的尤为突出。为了使实际样品能够得到合理、有效的校正，请在分析信号选择时遵循以下准则:"},
      {colors::Red, 795,
       "****外标样品和测定样品的信号积分区间（包括起始位置和时间长度）应尽可能保持一致，这样外标样品才可以有效地校正测试过程中的同位素分馏。养成在设置积分信号区间时对异常信号/数据进行备注和说明的习惯，这将有助于你整理数据时，有依据地选择或剔除无效数据！！"},
      {colors::Black, 300, "建议设置最佳信号积分区间的步骤："},
      {colors::Blue, 250, "1. 首先查看所有分析点的信号变化，选定最佳的统一积分时间，以保证大多数分析点的积分时间一致;"},
      {colors::Blue, 255, "2. 在固定积分时间模式下，首先调节外标样品（如91500）分析点的积分区间的起始位置;"},
      {colors::Blue, 255,
       "3. 在固定积分时间模式下，调节分析样品的积分区间至最佳位置。对最佳信号长度小于固定积分时间的分析点，应予以备注;"},
      {colors::Blue, 255, "4. 去除固定积分时间设置，单独调节最佳信号长度小于固定积分时间的分析点的积分区间."},
  };
  // The language is read at each load, so a change of interface language shows at the next
  // opening.
  const bool inEnglish = ui::englishInterfaceChosen();
  const Line* lines = inEnglish ? english : chinese;
  w.setCaption(inEnglish ? "Suggestions for signal selection of LA-ICP-MS analysis" : "LA-ICP-MS分析信号选择建议");
  // Each label as tall as its text needs where the screen's fonts need more
  // than the design gives; the labels below and the window make room.
  int top = 240;
  for (int i = 0; i < 7; ++i) {
    auto& l = w.get<Label>("Label" + std::to_string(i + 1));
    // The design height is a floor: a first paragraph measured at 1500 twips replaces its 1200,
    // and the next label starts at 240 + 1500 + 60 = 1800.
    const int height = std::max(lines[i].height, textHeight(l, 10000, lines[i].text));
    l.setGeometry({240, top, 10000, height});
    l.setForeColor(lines[i].color);
    l.setCaption(lines[i].text);
    top += height + 60;
  }
  // top now lies just below the last label, plus the 60-twip gap.
  fitWindowHeight(w, top);
}

// Places a heading per topic and its citations below it, then a red line and the program's own
// citation, each label as tall as its measured text.
void designReferences(ui::Window& w) {
  using namespace ui;
  // Title and headings in the interface's language.
  const bool inEnglish = ui::englishInterfaceChosen();
  // The caption and headings are chosen when the window is designed, not when it loads.
  w.setCaption(inEnglish ? "References: please cite these publications when you publish data processed with this "
                           "program"
                         : "使用本软件处理数据发表论文时请引用下述相关文献");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setGeometry({0, 0, 12495, 9270});
  struct Topic {
    const char* heading;
    std::vector<const char*> citations;
  };
  const Topic topics[] = {
      {"微量元素含量处理/Trace element analysis",
       {"Longerich H.P., Jackson S.E., Günther D. (1996) Laser ablation inductively coupled plasma mass "
        "spectrometric transient signal data acquisition and analyte concentration calculation. Journal of "
        "Analytical Atomic Spectrometry 11, 899-904."}},
      {"锆石U-Pb年龄和Hf同位素数据处理/Zircon U-Pb dating and Hf isotopic analysis",
       {"Wiedenbeck M., Allé P., Corfu F., Griffin W.L., Meier M., Oberli F., von Quadt A., Roddick J.C., "
        "Spiegel W. (1995) Three natural zircon standards for U-Th-Pb, Lu-Hf, trace element and REE analyses. "
        "Geostandards Newsletter 19, 1-23."}},
      {"U-Pb和Hf同位素分析方法/Analytical methods of U-Pb and Hf isotopes",
       {"Jackson S.E., Pearson N.J., Griffin W.L., Belousova E.A. (2004) The application of laser "
        "ablation-inductively coupled plasma-mass spectrometry to in situ U-Pb zircon geochronology. Chemical "
        "Geology 211, 47-69.",
        "Morel M.L.A., Nebel O., Nebel-Jacobsen Y.J., Miller J.S., Vroon P.Z. (2008) Hafnium isotope "
        "characterization of the GJ-1 zircon reference material by solution and laser-ablation MC-ICPMS. "
        "Chemical Geology 255, 231-235."}},
      {"微区原位Li同位素分析与数据处理/Li isotopic analysis",
       {"Qi H.P., Taylor P.D.P., Berglund M., De Bièvre P. (1997) Calibrated measurements of the isotopic "
        "composition and atomic weight of the natural Li isotopic reference material IRMM-016. International "
        "Journal of Mass Spectrometry and Ion Processes 171, 263-268."}},
      {"微区原位Sr同位素分析与数据处理/Sr isotopic analysis",
       {"Thirlwall M.F. (1991) Long-term reproducibility of multicollector Sr and Nd isotope ratio analysis. "
        "Chemical Geology 94, 85-104."}},
      {"微区原位Nd同位素分析与数据处理/Nd isotopic analysis",
       {"Tanaka T. et al. (2000) JNdi-1: a neodymium isotopic reference in consistency with LaJolla neodymium. "
        "Chemical Geology 168, 279-281."}},
      {"微区原位Os同位素分析与数据处理/Os isotopic analysis",
       {"Luguet A., Nowell G.M., Pearson D.G. (2008) 184Os/188Os and 186Os/188Os measurements by negative "
        "thermal ionisation mass spectrometry (N-TIMS): effects of interfering element and mass fractionation "
        "corrections on data accuracy and precision. Chemical Geology 248, 342-362."}},
      {"熔流体包裹分析数据处理方法/Analyses of melt and fluid inclusions",
       {"Halter W.E., Pettke T., Heinrich C.A., Rothen-Rutishauser B. (2002) Major to trace element analysis of "
        "melt inclusions by laser-ablation ICP-MS: methods of quantification. Chemical Geology 183, 63-86.",
        "Heinrich C.A., Pettke T., Halter W.E., Aigner-Torres M., Audétat A., Günther D., Hattendorf B., "
        "Bleiner D., Guillong M., Horn I. (2003) Quantitative multi-element analysis of minerals, fluid and melt "
        "inclusions by laser-ablation inductively-coupled-plasma mass-spectrometry. Geochimica et Cosmochimica "
        "Acta 67, 3473-3497."}},
  };
  // Each label as tall as its text needs on the screen (two lines of a
  // citation at least); the labels below, the line and the window make room.
  int top = 120, heading = 0, citation = 0;
  for (const Topic& t : topics) {
    // The counters make the names unique across topics (Heading1 to Heading8, Citation1 onward);
    // this ++heading is the int counter, because the string of the same name is declared only
    // below it.
    auto& h = w.add<Label>("Heading" + std::to_string(++heading), nullptr, {240, top, 12000, 285});
    // "中文/English": the half of the interface's language.
    const std::string both = t.heading;
    const std::size_t slash = both.find('/');
    // For "中文/English" the English half is the text after the slash and the Chinese half the text
    // before it.
    const std::string heading = inEnglish ? both.substr(slash + 1) : both.substr(0, slash);
    h.setCaption(heading);
    h.setForeColor(colors::Red);
    h.setFont({"华文中宋", 10.5});
    // Headings are at least 285 twips tall and citations at least 435, and 15 twips separate them.
    const int headingHeight = std::max(285, textHeight(h, 12000, heading));
    h.setGeometry({240, top, 12000, headingHeight});
    top += headingHeight + 15;
    for (const char* c : t.citations) {
      auto& l = w.add<Label>("Citation" + std::to_string(++citation), nullptr, {480, top, 11760, 435});
      l.setCaption(c);
      l.setForeColor(colors::Black);
      l.setFont({"Cambria", 9});
      const int height = std::max(435, textHeight(l, 11760, c));
      l.setGeometry({480, top, 11760, height});
      top += height + 15;
    }
  }
  // The line is drawn 60 twips below the last citation, and the program's label starts 180 twips
  // below it.
  auto& line = w.addLine("Line1", 120, top + 60, 12300, top + 60);
  line.setBorderColor(colors::Red);
  line.setBorderWidth(3);
  auto& own = w.add<Label>("ProgramCitation", nullptr, {240, top + 180, 12000, 435});
  own.setCaption("Peltrix 11.8: calibration and correction of LA-ICP-MS and solution ICP-MS data; cite it together "
                 "with the publications of the methods above.");
  own.setForeColor(colors::Blue);
  own.setFont({"Clarendon Blk BT", 9});
  // The height is measured from the caption just set, at the label's own width.
  const int ownHeight = std::max(435, textHeight(own, 12000, own.caption()));
  own.setGeometry({240, top + 180, 12000, ownHeight});
  // The window grows to hold the program's label, plus frame and margin.
  fitWindowHeight(w, top + 180 + ownHeight);
}

}  // namespace

// Points to the first of kFactorRows rows, in the order the window shows them.
const FactorRow* FactorTable() { return kTable; }

// Computes 1 / (1 + Kd × (1 / x − 1)); for Kd 0.30 and x 0.5, 1 / x − 1 = 1, the denominator is
// 1.3 and the result is "0.77".
std::optional<std::string> PeridotiteMgFromMelt(std::string_view kd, std::string_view meltMg) {
  const auto x = readNumber(meltMg);
  // An unreadable or zero melt Mg# yields an empty text, which clears the peridotite box instead
  // of leaving it unchanged.
  if (!x || *x == 0) return std::string();
  const auto k = readNumber(kd);
  // An unreadable Kd gives nullopt, and the box keeps its last value.
  if (!k) return std::nullopt;
  const double denominator = 1 + *k * (1 / *x - 1);
  // The denominator is zero only for special pairs such as Kd 0.5 with x = 1/3; no value is
  // produced then.
  if (denominator == 0) return std::nullopt;
  return twoDecimals(1 / denominator);
}

// The inverse of the other function, 1 / (1 + (1 / y − 1) / Kd): for Kd 0.30 and y 0.77 the
// denominator is about 1.996 and the result is "0.50".
std::optional<std::string> MeltMgFromPeridotite(std::string_view kd, std::string_view peridotiteMg) {
  const auto y = readNumber(peridotiteMg);
  if (!y || *y == 0) return std::string();
  const auto k = readNumber(kd);
  // Kd divides here, so a zero Kd gives no value instead of dividing by zero.
  if (!k || *k == 0) return std::nullopt;
  const double denominator = 1 + (1 / *y - 1) / *k;
  if (denominator == 0) return std::nullopt;
  return twoDecimals(1 / denominator);
}

// Creates the three windows together and attaches their design functions; the windows take their
// shape from these functions when they are designed.
void InstallViewerWindows() {
  // The old windows go before the new ones are made, so two windows of one name never exist at
  // once.
  windows().reset();
  windows() = std::make_unique<ViewerWindows>();
  ViewerWindows& v = *windows();
  v.elementOxide.setDesign(designElementOxide);
  // An unload handler that leaves its flag as it is.
  v.elementOxide.onUnload([](bool&) {});
  v.tips.setDesign(designTips);
  // The handler holds a reference to the tips window, which stays valid while the holder keeps
  // this set of windows.
  v.tips.onLoad([&w = v.tips] { loadTips(w); });
  v.references.setDesign(designReferences);
}

ui::Window& ElementOxideT() { return all().elementOxide; }
ui::Window& ImportantInformation() { return all().tips; }
ui::Window& ReferenceList() { return all().references; }

// Returns the window shown, or null when the setting is empty or names none of the three.
ui::Window* ShowSelectedContent() {
  const std::string content = ui::getSetting("VetraApp", "Startup", "ShowContent");
  ui::Window* shown = nullptr;
  // Names must match exactly and in case; "ElementOxide" selects the ElementOxideT window.
  if (content == "ReferenceList") shown = &ReferenceList();
  else if (content == "ImportantInformation") shown = &ImportantInformation();
  else if (content == "ElementOxide") shown = &ElementOxideT();
  if (shown) shown->show();
  // The request is spent; a settings file that cannot be written keeps it, and
  // the content shows all the same.
  ui::ignoreFailure([] { ui::saveSetting("VetraApp", "Startup", "ShowContent", ""); });
  // The setting is cleared even when it named no window, so an unknown value is also dropped.
  return shown;
}

}  // namespace peltrix::viewer
