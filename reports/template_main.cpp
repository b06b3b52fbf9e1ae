// peltrix-report-template FILE: writes the report template that
// PersonalizedSetting/CommonReportModel.xlsx ships (reports/report_template.h).
#include <cstdio>
#include <exception>

#include "reports/report_template.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: peltrix-report-template OUT.xlsx\n");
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
