// The desktop under an analyst's language that writes decimals with a comma: Qt
// takes the C library's locale from the environment, and the numbers of the
// formulas, the .xlsx files and the instruments' exports keep their point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "ui/qt/desktop.h"

namespace {

using namespace peltrix;

// An environment variable set for the length of a test, then as it was.
class EnvFor {
 public:
  EnvFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvFor() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  EnvFor(const EnvFor&) = delete;
  EnvFor& operator=(const EnvFor&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopLocale, NumbersKeepTheirPointUnderALanguageOfDecimalCommas) {
  // A German locale compiled into a folder of the test's own: a bare machine installs none.
  peltrix::testing::ScratchFolder locales("peltrix-locale");
  if (peltrix::testing::runCommand("localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                          "' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "localedef cannot compile de_DE (the C library's locale sources are not installed)";
  EnvFor path("LOCPATH", locales.path().string());
  EnvFor language("LC_ALL", "de_DE.UTF-8");
  EnvFor offscreen("QT_QPA_PLATFORM", "offscreen");
  // Qt sets the process's locale from the environment at its first application only; a
  // program that made one before (another test of this process) runs in it already.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  static char name[] = "Peltrix";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  std::unique_ptr<ui::qt::Desktop> desktop = ui::qt::Desktop::start(argc, argv);
  ASSERT_NE(desktop, nullptr);
  ASSERT_STREQ(std::setlocale(LC_MONETARY, nullptr), "de_DE.UTF-8") << "the language was not taken up";

  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook("Book1").addSheet("Sheet1");
  s.setValue(1, 1, 3.0);
  s.setFormula(1, 2, "=R1C1*0.5");
  EXPECT_EQ(s.value(1, 2), sheet::Value(1.5)) << "the formula's 0.5 was read as " << s.text(1, 2);
  EXPECT_EQ(sheet::toText(sheet::Value(0.25)), "0.25");

  desktop.reset();
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
