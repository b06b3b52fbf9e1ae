#include "import/material_names.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/parameter_files.h"
#include "common/paths.h"

namespace peltrix::import {

namespace {

bool isBlankAt(std::string_view t, std::size_t i, std::size_t& len) {
  if (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n') {
    len = 1;
    return true;
  }
  if (i + 1 < t.size() && static_cast<unsigned char>(t[i]) == 0xC2 && static_cast<unsigned char>(t[i + 1]) == 0xA0) {
    len = 2;
    return true;
  }
  return false;
}

std::string trimmedText(std::string_view t) {
  std::size_t len = 0;
  for (;;) {
    if (!t.empty() && isBlankAt(t, 0, len)) {
      t.remove_prefix(len);
      continue;
    }
    if (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) {
      t.remove_suffix(1);
      continue;
    }
    if (t.size() >= 2 && static_cast<unsigned char>(t[t.size() - 2]) == 0xC2 &&
        static_cast<unsigned char>(t.back()) == 0xA0) {
      t.remove_suffix(2);
      continue;
    }
    break;
  }
  return std::string(t);
}

// The leading letters of a key (its family: "bcr", "nist", "srm").
std::string family(std::string_view key) {
  std::string f;
  for (char c : key) {
    if (c < 'a' || c > 'z') break;
    f += c;
  }
  return f;
}

// Whether a spelling's key is a word put before another spelling of the same
// material ("zrn 91500", "usgs bcr-2g", "mpi-ding atho-g"): its leading letters
// qualify the material's name and are no designation of their own.
bool qualifiesAnotherSpelling(const std::string& key, const std::vector<std::string>& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& other) {
    if (other.size() >= key.size() || !key.ends_with(other)) return false;
    const char before = key[key.size() - other.size() - 1];
    return before == ' ' || before == '-' || before == '_';
  });
}

}  // namespace

std::string materialKey(std::string_view name) {
  std::string k = trimmedText(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

MaterialMatcher::MaterialMatcher(std::vector<std::vector<std::string>> spellings) {
  std::set<std::string> families;
  for (auto& s : spellings) {
    if (s.empty() || materialKey(s[0]).empty()) continue;
    Entry e{trimmedText(s[0]), {}};
    for (const auto& t : s) {
      const std::string k = materialKey(t);
      if (k.empty() || std::find(e.keys.begin(), e.keys.end(), k) != e.keys.end()) continue;
      e.keys.push_back(k);
    }
    // The families of the material's designations: the leading letters of a
    // spelling that names it ("nist" of "NIST-610", "srm" of "SRM 610"), not
    // those of a word before another spelling ("zrn" of "Zrn 91500"); of two
    // letters ("zr") none.
    constexpr std::size_t kShortestFamily = 3;
    for (const std::string& k : e.keys)
      if (const std::string f = family(k); f.size() >= kShortestFamily && !qualifiesAnotherSpelling(k, e.keys))
        families.insert(f);
    for (const std::string& k : e.keys) byKey_.emplace(k, entries_.size());
    entries_.push_back(std::move(e));
  }
  families_.assign(families.begin(), families.end());
}

MaterialMatcher MaterialMatcher::withAliases(std::vector<std::vector<std::string>> spellings,
                                             const ProgramFolder& folder) {
  return withAliases(std::move(spellings), readAliases(folder));
}

std::vector<std::vector<std::string>> MaterialMatcher::readAliases(const ProgramFolder& folder) {
  // The aliases are the laboratory's addition to the tables: without the file
  // the names and alternative names of the tables match as they stand.
  const std::filesystem::path aliases = folder.commonParameterFile(kMaterialAliasesFile);
  std::error_code ec;
  if (!std::filesystem::exists(aliases, ec)) return {};
  const ParameterTable t = readParameterTable(aliases, false);
  // Line 1 is the header; every further line a material's name and its other spellings.
  std::vector<std::vector<std::string>> out;
  for (std::size_t n = 2; n <= t.lineCount(); ++n) {
    if (materialKey(t.field(n, 1)).empty()) {
      bool blank = true;
      for (const auto& f : t.lines[n - 1]) blank = blank && materialKey(f).empty();
      if (!blank) t.fail(static_cast<int>(n), "gives spellings without the material's name in field 1");
      continue;
    }
    out.push_back(t.lines[n - 1]);
  }
  return out;
}

MaterialMatcher MaterialMatcher::withAliases(std::vector<std::vector<std::string>> spellings,
                                             const std::vector<std::vector<std::string>>& aliases) {
  for (const auto& line : aliases) {
    const std::string key = materialKey(line.front());
    for (auto& s : spellings)
      if (materialKey(s[0]) == key)
        for (const auto& f : line) s.push_back(f);
  }
  return MaterialMatcher(std::move(spellings));
}

std::string MaterialMatcher::materialOf(std::string_view text) const {
  const std::string k = materialKey(text);
  if (k.empty()) return {};
  const auto it = byKey_.find(k);
  return it == byKey_.end() ? std::string() : entries_[it->second].name;
}

std::string MaterialMatcher::canonical(std::string_view text) const {
  std::string m = materialOf(text);
  return m.empty() ? std::string(text) : m;
}

std::vector<std::string> MaterialMatcher::keysNamed(std::string_view text) const {
  std::vector<std::string> keys;
  std::string k = materialKey(text);
  if (k.empty()) return keys;
  const auto it = byKey_.find(k);
  std::string named = it == byKey_.end() ? std::string() : materialKey(entries_[it->second].name);
  keys.push_back(std::move(k));
  if (!named.empty() && named != keys.front()) keys.push_back(std::move(named));
  return keys;
}

bool MaterialMatcher::sameMaterial(std::string_view text, std::string_view material) const {
  const std::vector<std::string> keys = keysNamed(text);
  if (keys.empty()) return false;
  const std::string wanted = materialKey(material);
  return std::find(keys.begin(), keys.end(), wanted) != keys.end();
}

bool MaterialMatcher::looksLikeMaterial(std::string_view text) const {
  const std::string k = materialKey(text);
  if (k.empty() || !materialOf(text).empty()) return false;
  if (k.find_first_of("0123456789") == std::string::npos) return false;
  const std::string f = family(k);
  return std::find(families_.begin(), families_.end(), f) != families_.end();
}

std::string unmatchedMaterialNotice(const std::vector<std::pair<std::string, std::string>>& names,
                                    std::string_view source) {
  if (names.empty()) return {};
  std::string list;
  std::set<std::string> seen;
  for (const auto& [name, where] : names) {
    if (!seen.insert(name).second) continue;
    if (!list.empty()) list += "; ";
    list += "\"" + name + "\" (" + where + ")";
  }
  return "These names of " + std::string(source) +
         " look like reference materials but match none of the tables of CommonParameters "
         "(InternationalMaterials_RCV.csv, " + std::string(kMaterialAliasesFile) +
         "): " + list + ". They are taken as unknowns. Please correct the names, or add the spelling to " +
         std::string(kMaterialAliasesFile) + ".";
}

}  // namespace peltrix::import
