// The result charts of whole runs as the analyst gets them: the sample batch
// (samples/demo) through the laser road of scripts/demo.ui and a generated
// Agilent solution batch through scripts/demo_solution.ui, each saved. The
// saved result holds the charts with every block row plotted once, the
// normalised values agree with the batch's truth divided by the normalising
// values, and LibreOffice draws "Figures", "CaliFigure" and "SignalSelection"
// with the colour of every series. PELTRIX_UPDATE_DOCS=1 puts LibreOffice's
// pictures into docs/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/tests/run_fixture.h"
#include "charts/result_charts.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/io/zip.h"
#include "sheet/io/zip_writer.h"
#include "solutionwindow/setting_isfig.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

// ---------------------------------------------------------------- oracles

std::vector<std::vector<std::string>> readCsv(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string f;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        fields.push_back(f), f.clear();
      else
        f += c;
    }
    fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

// The CI chondrite values of Taylor and McLennan (1985), from the data folder
// when it is there, else from the shipped table.
std::map<std::string, double> chondrite() {
  std::map<std::string, double> out;
  const fs::path data = fs::path(PELTRIX_SOURCE_DIR) / ".." / "shared" / "data" / "normalising-values.csv";
  if (fs::exists(data)) {
    for (const auto& r : readCsv(data))
      if (r.size() >= 3 && r[0] == "Taylor and McLennan (1985)") out[r[1]] = std::stod(r[2]);
    return out;
  }
  const auto rows = readCsv(fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" / "NormalizedParameters.csv");
  for (std::size_t r = 2; r < rows.size(); ++r)
    if (rows[r][0] == "Taylor and McLennan (1985)")
      for (std::size_t c = 4; c < rows[r].size(); ++c)
        if (!rows[r][c].empty()) out[rows[1][c]] = std::stod(rows[r][c]);
  return out;
}

const std::vector<std::string> kREE = {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd",
                                       "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"};

// The block rows that the charts of a sheet plot, in chart and slot order.
std::vector<int> plottedRows(const sheet::Sheet& figures, const std::string& firstColumn) {
  std::vector<int> rows;
  for (const sheet::Chart& c : figures.decor().charts)
    for (const sheet::ChartSeries& s : c.series)
      if (s.x.ref.rfind("Report!$" + firstColumn + "$1000:", 0) == 0)
        rows.push_back(std::stoi(s.y.ref.substr(s.y.ref.rfind('$') + 1)));
  return rows;
}

// ---------------------------------------------------------------- rendering

// A copy of a saved workbook in which only the sheets `shown` are shown (the
// first of them active): LibreOffice prints what is shown, each sheet with its
// own page set-up, in the order of the tabs. Returns the shown sheets in that
// order.
std::vector<std::string> onlySheets(const fs::path& from, const fs::path& to, const std::set<std::string>& shown) {
  sheet::io::ZipReader zip(from.string(), sheet::readFileBytes(from.string(), 1ull << 30));
  const std::string workbook = zip.read("xl/workbook.xml");
  std::vector<std::string> names, order;
  const std::regex sheetTag(R"(<sheet [^>]*/>)");
  for (auto it = std::sregex_iterator(workbook.begin(), workbook.end(), sheetTag); it != std::sregex_iterator(); ++it) {
    std::smatch m;
    const std::string tag = it->str();
    std::regex_search(tag, m, std::regex(R"re( name="([^"]*)")re"));
    names.push_back(m[1]);
    if (shown.count(m[1])) order.push_back(m[1]);
  }
  EXPECT_EQ(order.size(), shown.size()) << from << " lacks a sheet to show";
  if (order.empty()) return order;
  std::string out;
  sheet::io::ZipStreamWriter writer([&](std::string_view b) { out.append(b); }, to.string());
  for (const std::string& name : zip.names()) {
    std::string data = zip.read(name);
    if (name == "xl/workbook.xml") {
      std::string visible;
      std::size_t index = 0;
      auto begin = std::sregex_iterator(data.begin(), data.end(), sheetTag);
      std::size_t last = 0;
      for (auto it = begin; it != std::sregex_iterator(); ++it, ++index) {
        visible += data.substr(last, static_cast<std::size_t>(it->position()) - last);
        std::string tag = std::regex_replace(it->str(), std::regex(R"re( state="[^"]*")re"), "");
        if (!shown.count(names[index])) tag.replace(0, 7, "<sheet state=\"hidden\" ");
        visible += tag;
        last = static_cast<std::size_t>(it->position() + it->length());
      }
      visible += data.substr(last);
      visible = std::regex_replace(visible, std::regex(R"re( activeTab="\d+")re"), "");
      const std::size_t view = visible.find("<workbookView");
      if (view != std::string::npos) {
        const auto pos = static_cast<std::size_t>(std::find(names.begin(), names.end(), order.front()) - names.begin());
        visible.insert(view + 13, " activeTab=\"" + std::to_string(pos) + "\"");
      }
      // LibreOffice prints a hidden sheet that has a print area: only the
      // shown sheets keep their own.
      const std::regex area(R"re(<definedName name="_xlnm.Print_Area" localSheetId="(\d+)">[^<]*</definedName>)re");
      std::string kept;
      std::size_t from = 0;
      for (auto it = std::sregex_iterator(visible.begin(), visible.end(), area); it != std::sregex_iterator(); ++it) {
        kept += visible.substr(from, static_cast<std::size_t>(it->position()) - from);
        const std::size_t own = std::stoul((*it)[1].str());
        if (own < names.size() && shown.count(names[own])) kept += it->str();
        from = static_cast<std::size_t>(it->position() + it->length());
      }
      data = kept + visible.substr(from);
    }
    writer.add(name, std::move(data));
  }
  writer.finish();
  std::ofstream(to, std::ios::binary) << out;
  return order;
}

struct Picture {
  int pages = 0;        // of the printed sheet
  std::string paper;    // of its page ("A4", "letter"), as pdfinfo names it
  std::string text;     // printed on its page (pdftotext), blanks run together
  std::string why;      // why `pages` is 0 when its page cannot be told
  int width = 0, height = 0;
  std::map<std::int32_t, long> colours;
  long inked = 0;
  long count(std::int32_t rgb) const {
    auto it = colours.find(rgb);
    return it == colours.end() ? 0 : it->second;
  }
};

bool haveLibreOffice() {
  return onPath("soffice") && onPath("pdftoppm");
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The number of pages of a PDF file (pdfinfo), 0 when it cannot be read.
int pdfPages(const fs::path& pdf) {
  const fs::path out = pdf.string() + ".info";
  if (runCommand("pdfinfo " + pdf.string() + " >" + out.string() + " 2>/dev/null") != 0) return 0;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
  return 0;
}

// The paper of page `page` of a PDF file (pdfinfo: "A4", "letter"), empty
// when it cannot be read.
std::string pdfPaper(const fs::path& pdf, int page) {
  const fs::path out = pdf.string() + ".info" + std::to_string(page);
  const std::string p = std::to_string(page);
  if (runCommand("pdfinfo -f " + p + " -l " + p + " " + pdf.string() + " >" + out.string() + " 2>/dev/null") != 0)
    return {};
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Page", 0) == 0 && line.find(" size:") != std::string::npos && line.find('(') != std::string::npos)
      return line.substr(line.find('(') + 1, line.find(')') - line.find('(') - 1);
  return {};
}

// LibreOffice's rendering of sheets of saved workbooks: the number of pages
// each prints, its page's paper, text and colours. The sheets of one workbook
// are shown together in one copy of it (base name "shown-" + tag + a number),
// each printing on pages of its own, and one soffice converts all copies: its
// start-up and the loading of a whole workbook are the expensive parts.
struct Rendering {
  fs::path workbook;
  std::string sheetName;
  std::string docsName;  // the picture for the README (PELTRIX_UPDATE_DOCS=1), none when empty
  std::string tag;       // sets apart two copies of one sheet name
  std::string printed;   // a text only this sheet's page prints (its page among those of the copy's other sheets)
};

// The picture of page `page` of the copy `base` (pdftoppm), without its colours unless `drawn`.
void readPage(const fs::path& dir, const std::string& base, int page, const Rendering& r, bool drawn, Picture& p) {
  const std::string number = std::to_string(page), root = base + "-page" + number;
  const std::string range = " -f " + number + " -l " + number + " ";
  p.paper = pdfPaper(dir / (base + ".pdf"), page);
  if (runCommand("cd " + dir.string() + " && pdftotext -layout" + range + base + ".pdf " + root + ".txt >/dev/null 2>&1") ==
      0)
    p.text = std::regex_replace(readText(dir / (root + ".txt")), std::regex("[ \t\r\n]+"), " ");
  if (!drawn) return;
  if (runCommand("cd " + dir.string() + " && pdftoppm -r 110 -aa no -aaVector no -singlefile" + range + base + ".pdf " +
                 root + " >/dev/null 2>&1") != 0)
    return;
  std::ifstream in(dir / (root + ".ppm"), std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) {
    p.width = p.height = 0;
    return;
  }
  std::string pixels(static_cast<std::size_t>(p.width) * p.height * 3, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    const std::int32_t rgb = (static_cast<unsigned char>(pixels[i]) << 16) |
                             (static_cast<unsigned char>(pixels[i + 1]) << 8) |
                             static_cast<unsigned char>(pixels[i + 2]);
    if (rgb != 0xFFFFFF) ++p.inked;
    ++p.colours[rgb];
  }
  // The pictures for the README, in colour and smoothed.
  const char* docs = std::getenv("PELTRIX_UPDATE_DOCS");
  if (docs && std::string(docs) == "1" && !r.docsName.empty()) {
    const fs::path target = fs::path(PELTRIX_SOURCE_DIR) / "docs" / (r.docsName + ".png");
    const std::string png = "cd " + dir.string() + " && pdftoppm -r 96 -png -singlefile" + range + base + ".pdf " +
                            (dir / r.docsName).string() + " >/dev/null 2>&1";
    if (runCommand(png) == 0)
      fs::copy_file(dir / (r.docsName + ".png"), target, fs::copy_options::overwrite_existing);
  }
}

// The sheets printed by LibreOffice started with `environment` (e.g. its
// default paper), a picture each; the colours only when `drawn`. A sheet
// prints one page when its copy prints a page for each sheet shown and the
// sheet's page is the one that prints its text `printed`.
std::vector<Picture> render(const std::vector<Rendering>& sheets, const fs::path& dir, const std::string& environment = "",
                            bool drawn = true) {
  struct Copy {
    std::string base;
    std::set<std::string> shown;
    std::vector<std::string> order;
  };
  std::map<std::pair<fs::path, std::string>, Copy> copies;
  for (const Rendering& r : sheets) {
    Copy& c = copies[{r.workbook, r.tag}];
    if (c.base.empty()) c.base = "shown-" + r.tag + std::to_string(copies.size());
    c.shown.insert(r.sheetName);
  }
  std::string files;
  for (auto& [key, c] : copies) {
    c.order = onlySheets(key.first, dir / (c.base + ".xlsx"), c.shown);
    files += " " + (dir / (c.base + ".xlsx")).string();
  }
  const std::string cmd = "cd " + dir.string() + " && " + environment + peltrix::testing::officeCommand(dir / "profile", 300) + " --convert-to pdf --outdir " +
                          dir.string() + files + " >/dev/null 2>&1";
  std::vector<Picture> pictures(sheets.size());
  if (runCommand(cmd) != 0) return pictures;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const Rendering& r = sheets[i];
    const Copy& c = copies.at({r.workbook, r.tag});
    const int pages = pdfPages(dir / (c.base + ".pdf"));
    const auto at = std::find(c.order.begin(), c.order.end(), r.sheetName);
    if (at == c.order.end() || pages == 0) continue;
    const int page = static_cast<int>(at - c.order.begin()) + 1;
    Picture& p = pictures[i];
    readPage(dir, c.base, c.order.size() == 1 ? 1 : page, r, drawn, p);
    p.pages = pages;
    if (c.order.size() == 1) continue;
    // Several sheets in the copy: each page told by its sheet's text.
    p.pages = 0;
    if (pages != static_cast<int>(c.order.size()))
      p.why = "the copy showing " + std::to_string(c.order.size()) + " sheets printed " + std::to_string(pages) + " pages";
    else if (r.printed.empty() || p.text.find(r.printed) == std::string::npos)
      p.why = "page " + std::to_string(page) + " does not print \"" + r.printed + "\"";
    else
      p.pages = 1;
  }
  // Each such text printed on its own sheet's page alone.
  for (std::size_t i = 0; i < sheets.size(); ++i)
    for (std::size_t j = 0; j < sheets.size(); ++j)
      if (j != i && pictures[i].pages == 1 && pictures[j].pages == 1 && sheets[j].workbook == sheets[i].workbook &&
          sheets[j].tag == sheets[i].tag && pictures[j].text.find(sheets[i].printed) != std::string::npos) {
        pictures[i].pages = 0;
        pictures[i].why = "the page of " + sheets[j].sheetName + " prints \"" + sheets[i].printed + "\" too";
      }
  return pictures;
}

// The chart sheets print alike whatever paper LibreOffice takes by default
// (A4 here, Letter where the locale's paper is Letter, as in the USA): each of
// the sheets, printed on an A4 page with the A4 default (`a4`, their pictures
// of render()), is printed again with a Letter default on one A4 page.
void expectOnePageOnLetterToo(const std::vector<Rendering>& sheets, const std::vector<Picture>& a4, const fs::path& dir) {
  const fs::path letter = dir / "letter";
  fs::create_directories(letter);
  const std::vector<Picture> pages = render(sheets, letter, "LC_PAPER=en_US.UTF-8 ", false);
  ASSERT_EQ(a4.size(), sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string& name = sheets[i].sheetName;
    EXPECT_EQ(a4[i].paper, "A4") << name << " with the A4 default";
    EXPECT_EQ(pages[i].pages, 1) << name << " with a Letter default " << pages[i].why;
    EXPECT_EQ(pages[i].paper, "A4") << name << " with a Letter default";
  }
}

std::string hex(std::int32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(rgb));
  return buf;
}

void expectDrawn(const Picture& p, const std::string& what) {
  EXPECT_EQ(p.pages, 1) << what << ": the sheet should print on one page " << p.why;
  ASSERT_GT(p.width, 0) << what << ": LibreOffice gave no picture";
  EXPECT_GT(p.inked, static_cast<long>(p.width) * p.height / 100) << what << ": the page is (nearly) blank";
}

void expectColour(const Picture& p, std::int32_t rgb, long atLeast, const std::string& what) {
  EXPECT_GE(p.count(rgb), atLeast) << what << ": colour " << hex(rgb) << " not drawn";
}

// ---------------------------------------------------------------- the runs

class SavedCharts : public RunTest {
 protected:
  // The laser road of scripts/demo.ui on a copy of samples/demo (the REE
  // export writes into the batch's folder): "Export REE patterns" of the
  // signal selection window, then La139 shown in the calibration chart and
  // "Export REE patterns" of the calibration window when the result is saved.
  fs::path runLaserDemo() {
    std::string text = readAll(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo.ui");
    const fs::path batch = raw_ / "demo";
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / "samples" / "demo", batch, fs::copy_options::recursive);
    for (std::size_t at; (at = text.find("@BATCH@")) != std::string::npos;) text.replace(at, 7, batch.string());
    const std::size_t signal = text.find("wait ChooseIntegral\n");
    if (signal == std::string::npos) return {};
    text.insert(signal + 20,
                "check ChooseIntegral.ExportREE.Enabled True\nmenu ChooseIntegral SaveExport > ExportREE\n");
    const std::size_t save = text.find("answer Yes \"Do you want to save the results? \"");
    if (save == std::string::npos) return {};
    // The same export from the calibration window, of the contents as saved.
    text.insert(save, "pick CaliFigure.ElementName La139\nmenu CaliFigure Report > ExportREE\n");
    if (start() != -1) return {};
    if (script(text) != 0) return {};
    for (const auto& e : fs::directory_iterator(laserOut()))
      if (e.path().filename().string().ends_with("_DataSummary.xlsx")) return e.path();
    return {};
  }
  // The solution road of scripts/demo_solution.ui on a generated Agilent batch.
  fs::path runSolutionBatch() {
    samplegen::SolutionOptions o;
    o.outDir = raw_;
    const samplegen::SolutionBatch batch = samplegen::generateSolutionBatch(o);
    std::string text = readAll(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo_solution.ui");
    const std::pair<std::string, std::string> fill[] = {{"@BATCH@", raw_.string()},
                                                        {"@FILE@", batch.exportPath.filename().string()},
                                                        {"@MAKE@", "Agilent"},
                                                        {"@ANSWERS@\n", ""}};
    for (const auto& [key, value] : fill)
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    if (start() != -1) return {};
    if (script(text) != 0) return {};
    const fs::path saved = dir_ / "SOL" / "S2501_CalibratedData.xlsx";
    return fs::exists(saved) ? saved : fs::path();
  }
};

TEST_F(SavedCharts, LaserDemoBatch) {
  const fs::path saved = runLaserDemo();
  ASSERT_FALSE(saved.empty()) << "the demo run saved no result";
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
  const int N = 30;

  // "Figures": three REE patterns of ten analyses each, every block row once.
  const sheet::Sheet& figures = *wb.sheet("Figures");
  ASSERT_EQ(figures.decor().charts.size(), 3u);
  std::vector<int> rows = plottedRows(figures, "E");
  std::vector<int> expected;
  for (int k = 1; k <= N; ++k) expected.push_back(1000 + k);
  EXPECT_EQ(rows, expected);
  for (const sheet::Chart& c : figures.decor().charts) {
    EXPECT_TRUE(c.yAxis.logScale);
    EXPECT_EQ(c.yAxis.title, "CI-normalized values");
  }
  // The normalised values against the truth of the batch divided by the
  // chondrite values: the unknowns and reference glasses of every REE measured.
  sheet::Sheet& report = *wb.sheet("Report");
  const auto ci = chondrite();
  std::vector<double> ratios;
  for (const auto& t : readCsv(fs::path(PELTRIX_SOURCE_DIR) / "samples" / "demo" / "truth.csv")) {
    if (t.size() < 7 || (t[2] != "Unknown" && t[2] != "ReferenceGlass")) continue;
    const auto ree = std::find(kREE.begin(), kREE.end(), t[4]);
    if (ree == kREE.end()) continue;
    const int row = 1000 + std::stoi(t[0].substr(t[0].size() - 3));
    ASSERT_EQ(report.text(row, 2), t[0]);
    const sheet::Value v = report.value(row, 5 + static_cast<int>(ree - kREE.begin()));
    ASSERT_TRUE(v.isNumber()) << t[0] << " " << t[4];
    ratios.push_back(v.number() / (std::stod(t[6]) / ci.at(t[4])));
  }
  ASSERT_GT(ratios.size(), 100u);
  std::sort(ratios.begin(), ratios.end());
  EXPECT_NEAR(ratios[ratios.size() / 2], 1.0, 0.03) << "median of the normalised values over the truth";
  const auto within = std::count_if(ratios.begin(), ratios.end(), [](double r) { return std::abs(r - 1) < 0.15; });
  EXPECT_GE(within, static_cast<long>(0.9 * ratios.size()));

  // "CaliFigure": the calibration chart, one series per standard analysis and the fit line.
  sheet::Sheet& figure = *wb.sheet("CaliFigure");
  ASSERT_EQ(figure.decor().charts.size(), 1u);
  const sheet::Chart& cal = figure.decor().charts[0];
  const int M = static_cast<int>(cal.series.size()) - 1;
  EXPECT_GT(M, 5);
  EXPECT_EQ(cal.series.back().name.literal, "FitLine");
  EXPECT_EQ(figure.text(1, 1), "Calibration Figure of La139");
  // The legend names each standard analysis by its running number and its
  // reference material apart ("1 Blank"), as its use flags' row holds them.
  sheet::Sheet& calibrationSheet = *wb.sheet("Calibration");
  std::vector<std::string> legend;
  for (int k = 1; k <= M; ++k) {
    const std::string& ref = cal.series[static_cast<std::size_t>(k - 1)].name.ref;  // Calibration!$CC$row
    std::smatch m;
    ASSERT_TRUE(std::regex_match(ref, m, std::regex(R"(Calibration!\$([A-Z]+)\$(\d+))"))) << ref;
    int col = 0;
    for (char ch : m[1].str()) col = 26 * col + (ch - 'A' + 1);
    const int row = std::stoi(m[2].str());
    legend.push_back(calibrationSheet.text(row, col));
    EXPECT_EQ(legend.back(), calibrationSheet.text(row, 1) + " " + calibrationSheet.text(row, 3)) << ref;
  }
  EXPECT_EQ(legend.front(), "1 Blank");

  // The REE export: "Figures" with its charts holding the values they showed.
  fs::path exported;
  for (const auto& e : fs::directory_iterator(raw_ / "demo"))
    if (e.path().filename().string().ends_with("_REE_Figures.xlsx")) exported = e.path();
  ASSERT_FALSE(exported.empty()) << "no REE export";
  sheet::Workbook& exportBook = sheet::openWorkbook(app, exported.string());
  ASSERT_EQ(exportBook.sheetCount(), 1);
  const sheet::Sheet& copy = *exportBook.sheet("Figures");
  ASSERT_EQ(copy.decor().charts.size(), 3u);
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t s = 0; s < 10; ++s) {
      const sheet::ChartSeries& series = copy.decor().charts[j].series.at(s);
      EXPECT_TRUE(series.y.ref.empty());
      // Named by the analysis and its sample.
      const int row = static_cast<int>(1001 + 10 * j + s);
      EXPECT_EQ(series.name.literal, report.text(row, 2) + " " + report.text(row, 3));
      ASSERT_EQ(series.y.numbers.size(), 14u);
      const sheet::Value la = report.value(static_cast<int>(1001 + 10 * j + s), 5);
      ASSERT_TRUE(la.isNumber());
      EXPECT_DOUBLE_EQ(series.y.numbers[0], la.number());
    }

  if (!haveLibreOffice()) GTEST_SKIP() << "soffice or pdftoppm absent: the rendering is not checked";
  const fs::path lo = dir_ / "lo";
  fs::create_directories(lo);
  const Rendering calibrationPage{saved, "CaliFigure", "libreoffice-laser-califigure", "", "Calibration Figure of La139"},
      signalPage{saved, "SignalSelection", "", "", "Signal (cps)"};
  const std::vector<Picture> pictures = render({{saved, "Figures", "libreoffice-laser-figures", "", "CI-normalized values"},
                                                calibrationPage,
                                                {exported, "Figures", "", "export-"},
                                                signalPage},
                                               lo);
  expectOnePageOnLetterToo({calibrationPage, signalPage}, {pictures[1], pictures[3]}, lo);
  // Every slot's colour in the REE patterns (the series palette's first ten).
  const Picture& ree = pictures[0];
  expectDrawn(ree, "Figures");
  for (std::size_t s = 0; s < 10; ++s)
    expectColour(ree, sheet::seriesColor(s), 30, "REE slot " + std::to_string(s + 1));
  // The calibration chart: every standard analysis in its own colour (the
  // first one highlighted by the calibration window in red) and the blue fit line.
  const Picture& calibration = pictures[1];
  expectDrawn(calibration, "CaliFigure");
  for (int k = 2; k <= M; ++k)
    expectColour(calibration, sheet::paletteColor(charts::calibrationStandardColor(k)), 8,
                 "standard analysis " + std::to_string(k));
  expectColour(calibration, 0xFF0000, 100, "the highlighted standard");
  expectColour(calibration, 0x0000FF, 100, "the fit line");
  // LibreOffice's REE legends name the analysis and its sample ("LA25007 NIST-612").
  const std::string& reeText = ree.text;
  for (int row : {1001, 1007, 1021})
    EXPECT_NE(reeText.find(report.text(row, 2) + " " + report.text(row, 3)), std::string::npos)
        << report.text(row, 2) << " " << report.text(row, 3) << " in " << reeText.substr(0, 400);
  const std::string& calibrationText = calibration.text;
  for (const std::string& name : legend) EXPECT_NE(calibrationText.find(name), std::string::npos) << name;
  for (const char* axis : {"Obtained values", "Given (Reference Values)"})
    EXPECT_NE(calibrationText.find(axis), std::string::npos) << axis;
  // The exported REE patterns draw as the result's do.
  const Picture& exportedPicture = pictures[2];
  expectDrawn(exportedPicture, "the REE export");
  for (std::size_t s = 0; s < 10; ++s)
    expectColour(exportedPicture, sheet::seriesColor(s), 30, "exported REE slot " + std::to_string(s + 1));
  // The signal chart: the channels' colours, the red interval curve and the blue highlighted channel.
  const Picture& signal = pictures[3];
  expectDrawn(signal, "SignalSelection");
  for (std::size_t i = 0; i < sheet::kSeriesPaletteSize; ++i)
    expectColour(signal, sheet::seriesColor(i), 15, "channel colour " + std::to_string(i + 1));
  expectColour(signal, 0xFF0000, 100, "the interval curve");
  expectColour(signal, 0x0000FF, 100, "the highlighted channel");
  // Both axes printed with their titles and units.
  const std::string& signalText = signal.text;
  for (const char* axis : {"Time (s)", "Signal (cps)"}) EXPECT_NE(signalText.find(axis), std::string::npos) << axis;
}

TEST_F(SavedCharts, SolutionBatch) {
  const fs::path saved = runSolutionBatch();
  ASSERT_FALSE(saved.empty()) << "the solution run saved no result";
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
  sheet::Sheet& report = *wb.sheet("Report");

  // "Figures": the REE patterns and beside them the spider diagrams, the same
  // block rows; no element QC row among them.
  const sheet::Sheet& figures = *wb.sheet("Figures");
  const std::vector<int> ree = plottedRows(figures, "E"), spider = plottedRows(figures, "X");
  EXPECT_EQ(ree, spider);
  ASSERT_FALSE(ree.empty());
  std::size_t reeCharts = 0;
  for (const sheet::Chart& c : figures.decor().charts) reeCharts += c.placement.left == 0;
  EXPECT_EQ(reeCharts * 2, figures.decor().charts.size());
  std::set<std::string> plotted;
  for (int row : ree) {
    EXPECT_NE(report.text(row - 997, 2), "ElementQC") << row;
    EXPECT_NE(report.text(row - 997, 3), "ElementQC") << row;
    plotted.insert(report.text(row, 2));
  }
  // Every unknown's REE against its truth over the chondrite values (the
  // element's first channel, the one the element name finds in "Report").
  const auto ci = chondrite();
  int checked = 0;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& t : readCsv(raw_ / "truth.csv")) {
    if (t.size() < 9 || t[3] != "Unknown" || !seen.insert({t[1], t[5]}).second) continue;
    const auto element = std::find(kREE.begin(), kREE.end(), t[5]);
    if (element == kREE.end()) continue;
    for (int row = 1001; row <= 1000 + 40; ++row) {
      // The block row of the analysis: its identifier under "Analysis No.".
      if (report.text(row, 3) != t[1]) continue;
      const sheet::Value v = report.value(row, 5 + static_cast<int>(element - kREE.begin()));
      ASSERT_TRUE(v.isNumber()) << t[1] << " " << t[5];
      EXPECT_NEAR(v.number() / (std::stod(t[7]) / ci.at(t[5])), 1.0, 0.05) << t[1] << " " << t[5];
      EXPECT_TRUE(plotted.count(t[2])) << t[1] << " " << t[2];  // each pattern named by its sample
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);

  // "CaliFigure": the calibration chart, the QC chart and the variation chart,
  // which the settings window finds.
  sheet::Sheet& figure = *wb.sheet("CaliFigure");
  ASSERT_EQ(figure.decor().charts.size(), 3u);
  EXPECT_EQ(solutionwindow::findVariationChart(wb), &figure.decor().charts[2]);
  const sheet::Chart& qc = figure.decor().charts[1];
  const int M = static_cast<int>(figure.decor().charts[0].series.size()) - 1;

  if (!haveLibreOffice()) GTEST_SKIP() << "soffice or pdftoppm absent: the rendering is not checked";
  const fs::path lo = dir_ / "lo";
  fs::create_directories(lo);
  const std::vector<Picture> pictures = render({{saved, "Figures", "libreoffice-solution-figures", "", "CI-normalized values"},
                                                {saved, "CaliFigure", "libreoffice-solution-califigure", "", "Drift factor"}},
                                               lo);
  const Picture& diagrams = pictures[0];
  expectDrawn(diagrams, "Figures");
  const std::size_t slots = std::min<std::size_t>(ree.size(), 10);
  for (std::size_t s = 0; s < slots; ++s)
    expectColour(diagrams, sheet::seriesColor(s), 30, "slot " + std::to_string(s + 1));
  const Picture& charts3 = pictures[1];
  expectDrawn(charts3, "CaliFigure");
  for (int k = 2; k <= M; ++k)
    expectColour(charts3, sheet::paletteColor(charts::calibrationStandardColor(k)), 8,
                 "standard analysis " + std::to_string(k));
  for (const sheet::ChartSeries& s : qc.series)
    expectColour(charts3, sheet::paletteColor(s.line.color), 30, s.name.literal);
  expectColour(charts3, 0xFFFF00, 20, "the variation chart's points");
  expectColour(charts3, 0x000000, 100, "the centre line and the frames");
  // Every chart with its axis titles, the centre line's and the QC legend's
  // names whole on the page.
  const std::string& printed = charts3.text;
  for (const char* text : {"Obtained values", "Given (Reference Values)", "Drift factor", "Element", "Analysis No.",
                           "Value of the element", "LinearFit", "+5%Err", "-5%Err"})
    EXPECT_NE(printed.find(text), std::string::npos) << text << " in " << printed.substr(0, 600);
  for (const sheet::ChartSeries& s : qc.series)
    EXPECT_NE(printed.find(s.name.literal), std::string::npos) << s.name.literal;
}

}  // namespace
}  // namespace peltrix::testing
