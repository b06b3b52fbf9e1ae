// peltrix-report-template FILE: writes the report template that
// PersonalizedSetting/CommonReportModel.xlsx ships (reports/report_template.h).
#include <cstdio>
#include <exception>
#include <string>

#include "reports/report_template.h"
#include "ui/help_option.h"

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-report-template OUT.xlsx\n"
      "  writes the shipped report template (PersonalizedSetting/CommonReportModel.xlsx) as OUT.xlsx\n";
  if (peltrix::ui::printedHelp(argc, argv, usage)) return 0;
  if (argc != 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  try {
    peltrix::reports::WriteReportTemplate(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peltrix-report-template: %s\n", e.what());
    return 1;
  }
  return 0;
}
