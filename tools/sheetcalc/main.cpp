// sheetcalc IN OUT [--sheet NAME]: opens a workbook, recalculates every
// formula and writes it as .xlsx, or one sheet as comma- or tab-delimited text.
// A formula the engine cannot read or calculate is kept as its text with the value
// the file holds for it, and named on stderr; the exit status is then 1 although the
// output is written.
#include <cstdio>
#include <exception>
#include <string>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "ui/help_option.h"

using namespace peltrix::sheet;

int main(int argc, char** argv) {
  const char* usage =
      "usage: sheetcalc IN.xlsx OUT.xlsx|OUT.csv|OUT.txt [--sheet NAME]\n"
      "  opens a workbook, recalculates every formula and writes it as .xlsx, or one sheet as\n"
      "  comma- or tab-delimited text\n";
  if (peltrix::ui::printedHelp(argc, argv, usage)) return 0;
  std::string in, out, sheetName;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--sheet" && i + 1 < argc) sheetName = argv[++i];
    else if (in.empty()) in = a;
    else if (out.empty()) out = a;
    else in.clear(), out.clear(), i = argc;
  }
  if (in.empty() || out.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  bool unreadable = false;
  try {
    Application app;
    Workbook& wb = openWorkbook(app, in);
    app.calculateFull();
    for (const UnreadableFormula& u : wb.unreadableFormulas()) {
      std::fprintf(stderr, "sheetcalc: %s!%s: the formula %s cannot be read (%s)\n", u.sheet.c_str(),
                   u.address.c_str(), u.formula.c_str(), u.problem.c_str());
      unreadable = true;
    }
    std::string ext = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool text = ext == ".csv" || ext == ".txt" || ext == ".tab";
    if (!sheetName.empty()) {
      Sheet* s = wb.sheet(sheetName);
      if (!s) {
        std::fprintf(stderr, "sheetcalc: no sheet named %s in %s\n", sheetName.c_str(), in.c_str());
        return 1;
      }
      if (text) saveDelimited(*s, out, ext == ".csv" ? ',' : '\t');
      else saveWorkbook(wb, out);
    } else {
      saveWorkbook(wb, out);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sheetcalc: %s\n", e.what());
    return 1;
  }
  return unreadable ? 1 : 0;
}
