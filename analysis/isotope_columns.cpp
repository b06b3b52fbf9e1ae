// The shared machinery of the isotope-ratio blocks: lookup, formula templates,
// range writes and stop messages.
#include "analysis/isotope_columns.h"

#include <cctype>
#include <stdexcept>

#include "analysis/analysis_sheets.h"
#include "common/talk.h"
#include "sheet/operations.h"
#include "sheet/worksheet_function.h"

namespace peltrix::analysis::iso {

using detail::str;
namespace wf = sheet::worksheet_function;

int Block::lookup(const std::string& key, const std::string& label, int lastCol) {
  int c = 0;
  if (!label.empty()) {
    // A label not in the row gives #N/A: not measured.
    const sheet::Value v = wf::match(sheet::Value(label), t_.cells(g_.H, 1, g_.H, lastCol), 0);
    if (v.isNumber()) c = static_cast<int>(v.number());
  }
  cols_[key] = c;
  return c;
}

int Block::col(const std::string& key) const {
  const auto it = cols_.find(key);
  return it == cols_.end() ? 0 : it->second;
}

int placeholderColumn(const frame::RunGeometry& g, std::string_view expr) {
  const auto offset = [&](std::string_view prefix) -> int {
    const std::string rest(expr.substr(prefix.size()));
    if (rest.empty()) return 0;
    if (rest[0] != '+' && rest[0] != '-') throw std::logic_error("bad placeholder " + std::string(expr));
    return std::stoi(rest);
  };
  if (expr.starts_with("K")) return g.interferenceCol() + offset("K");
  if (expr.starts_with("D")) return g.D + offset("D");
  if (expr.starts_with("4n")) return g.bgOffset() + g.n + offset("4n");
  if (expr.starts_with("n")) return g.n + offset("n");
  throw std::logic_error("bad placeholder " + std::string(expr));
}

std::string Block::expand(std::string_view tmpl) const {
  std::string out;
  out.reserve(tmpl.size() + 32);
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const char ch = tmpl[i];
    if (ch != '{') {
      out += ch;
      ++i;
      continue;
    }
    const std::size_t close = tmpl.find('}', i);
    if (close == std::string_view::npos) throw std::logic_error("unclosed placeholder");
    const std::string_view name = tmpl.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name.starts_with("c:")) {
      out += str(col(std::string(name.substr(2))));
    } else if (name.starts_with("b:")) {
      out += str(g_.bgOffset() + col(std::string(name.substr(2))));
    } else if (name == "H-1") {
      out += str(g_.H - 1);
    } else if (name == "H-2") {
      out += str(g_.H - 2);
    } else if (name == "F0") {
      out += str(firstRow());
    } else if (name == "L") {
      out += str(lastRow());
    } else if (name == "3n") {
      out += str(g_.bgOffset());
    } else if (name == "Bg") {
      out += str(frame::statistics_rows::kBackgroundMean);
    } else if (name == "Sig") {
      out += str(frame::statistics_rows::kSignal);
    } else if (name == "SigFlag") {
      out += str(frame::analysis_sheet_columns::kSignalFlag);
    } else if (name.starts_with("K") || name.starts_with("D+") || name.starts_with("4n") || name.starts_with("n+")) {
      out += str(placeholderColumn(g_, name));
    } else {
      const auto it = constants_.find(std::string(name));
      if (it == constants_.end()) throw std::logic_error("unknown placeholder {" + std::string(name) + "}");
      out += it->second;
    }
  }
  return out;
}

void Block::label(int row, int col, const std::string& text) {
  t_.setValue(row, col, sheet::Value(text));
}

void Block::formula(int row, int col, std::string_view tmpl) {
  const std::string text = expand(tmpl);
  detail::writeFormula(t_, row, col, text);
}

void Block::readings(int col, std::string_view tmpl) { readings(col, col, tmpl); }

void Block::readings(int col1, int col2, std::string_view tmpl) {
  const std::string text = expand(tmpl);
  detail::writeFormula(t_, firstRow(), col1, lastRow(), col2, text);
}

void Block::backgroundSubtractedColumns() {
  const int n = g_.n, off = g_.bgOffset();
  if (n <= 0) return;
  sheet::copy(t_.cells(g_.H, 5, g_.H, n + 4), t_.cells(g_.H, off + 5, g_.H, off + n + 4));
  readings(off + 5, off + n + 4, "=RC[-{3n}]-R{Bg}C[-{3n}]");
}

void stop(const Block& b, const std::string& message) {
  b.inputs().talk->stop(message, MsgStyle::OKWarning, b.inputs().messageTitle);
}

std::string elementFirst(const std::string& label) {
  std::size_t k = 0;
  while (k < label.size() && std::isdigit(static_cast<unsigned char>(label[k]))) ++k;
  return label.substr(k) + label.substr(0, k);
}

}  // namespace peltrix::analysis::iso
