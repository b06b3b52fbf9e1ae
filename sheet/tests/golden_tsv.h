// Reading the golden tables of sheet/tests/golden/ (tools/golden/README.md):
// UTF-8, one record per line, fields separated by tabs, "\t", "\n", "\r" and
// "\\" inside a field for tab, newline, carriage return and backslash.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace peltrix::testing {

inline std::string unescapeGoldenField(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: out += s[i]; break;
    }
  }
  return out;
}

// The fields of a record, unescaped.
inline std::vector<std::string> goldenFields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    f.push_back(unescapeGoldenField(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return f;
}

// The path of a golden table (its file name in sheet/tests/golden/), under
// PELTRIX_SOURCE_DIR of the environment when set, else of the build.
inline std::string goldenTablePath(const std::string& file) {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  std::string root = env && *env ? env : PELTRIX_SOURCE_DIR;
  return root + "/sheet/tests/golden/" + file;
}

}  // namespace peltrix::testing
