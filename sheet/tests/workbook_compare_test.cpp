// The comparison of two saves of one result (tests/support/workbook_compare.h,
// which peltrix-wbcompare prints): each cell that differs in its formula, its
// value or both is named once for each, whether it holds a formula or a
// constant; equal cells, constants and formulas alike, are not.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sheet/workbook.h"
#include "tests/support/workbook_compare.h"

namespace peltrix::testing {
namespace {

// A cell's contents: a formula ("=...") or a constant.
struct Contents {
  const char* formula = nullptr;
  sheet::Value constant;
};
Contents formula(const char* text) { return {text, {}}; }
Contents constant(sheet::Value v) { return {nullptr, std::move(v)}; }

struct CellCase {
  const char* name;
  Contents first, second;         // the cell B2 of the first workbook and of the second
  std::vector<std::string> said;  // the differences named, in order
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CompareCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(CompareCell, NamesWhatDiffers) {
  const CellCase& c = GetParam();
  sheet::Application app;
  sheet::Workbook& a = app.addWorkbook("first");
  sheet::Workbook& b = app.addWorkbook("second");
  for (sheet::Workbook* wb : {&a, &b}) {
    sheet::Sheet& s = wb->addSheet("Report");
    s.setValue(1, 1, sheet::Value("title"));  // the used range A1:C3 around B2
    s.setValue(3, 3, sheet::Value(1.0));
  }
  for (const auto& [wb, contents] : {std::pair{&a, c.first}, std::pair{&b, c.second}}) {
    sheet::Sheet& s = *wb->sheet("Report");
    if (contents.formula) s.setFormula(2, 2, contents.formula, sheet::Notation::A1);
    else s.setValue(2, 2, contents.constant);
  }
  const WorkbookDifferences d = compareWorkbooks(a, b);
  EXPECT_EQ(d.first, c.said);
  EXPECT_EQ(d.count, static_cast<long>(c.said.size()));
  EXPECT_EQ(d.cells, 9) << "A1 to C3";
}

INSTANTIATE_TEST_SUITE_P(
    WorkbookCompare, CompareCell,
    ::testing::Values(
        CellCase{"EqualNumbers", constant(2.5), constant(2.5), {}},
        CellCase{"EqualTexts", constant("LA25001"), constant("LA25001"), {}},
        CellCase{"BothEmpty", constant({}), constant({}), {}},
        CellCase{"EqualFormulas", formula("=A1&\"x\""), formula("=A1&\"x\""), {}},
        CellCase{"NumbersApart", constant(2.5), constant(3.0),
                 {"Report!R2C2: formula 2.5 vs 3", "Report!R2C2: value 2.5 vs 3"}},
        CellCase{"NumberAndItsText", constant(2.0), constant("2"), {"Report!R2C2: value 2 vs \"2\""}},
        CellCase{"NumberAndEmpty", constant(0.0), constant({}),
                 {"Report!R2C2: formula 0 vs ", "Report!R2C2: value 0 vs (empty)"}},
        CellCase{"TrueAndItsText", constant(true), constant("TRUE"), {"Report!R2C2: value TRUE vs \"TRUE\""}},
        CellCase{"FormulaAndItsValue", formula("=1+1"), constant(2.0), {"Report!R2C2: formula =1+1 vs 2"}},
        CellCase{"FormulasOfOneValue", formula("=1+1"), formula("=2*1"), {"Report!R2C2: formula =1+1 vs =2*1"}},
        CellCase{"FormulasOfTwoValues", formula("=1+1"), formula("=1+2"),
                 {"Report!R2C2: formula =1+1 vs =1+2", "Report!R2C2: value 2 vs 3"}}),
    [](const ::testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace peltrix::testing
