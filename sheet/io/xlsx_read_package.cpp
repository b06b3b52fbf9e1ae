// Reading the package's relationships parts.
#include <string>

#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

std::string resolvePartName(const std::string& dir, std::string target) {
  // A leading slash means the target is relative to the package root, and part names carry no
  // slash.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string base = dir;
  // Each "../" drops one folder from base. For example, dir "xl/worksheets/" with target
  // "../drawings/d1.xml" trims base to "xl/", giving "xl/drawings/d1.xml". Climbing past the root
  // leaves base empty.
  while (target.rfind("../", 0) == 0) {
    target.erase(0, 3);
    if (!base.empty()) base.pop_back();
    auto s = base.rfind('/');
    base = s == std::string::npos ? "" : base.substr(0, s + 1);
  }
  if (target.rfind("./", 0) == 0) target.erase(0, 2);
  return base + target;
}

std::string partFolder(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string relationshipsPartName(const std::string& part) {
  const auto slash = part.rfind('/');
  // A part with no folder works too: "workbook.xml" gives "_rels/workbook.xml.rels".
  return partFolder(part) + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

std::map<std::string, std::string> readRelationships(const pugi::xml_node& root, const std::string& dir) {
  std::map<std::string, std::string> out;
  for (auto r : children(root, "Relationship")) {
    if (std::string_view(attribute(r, "TargetMode").value()) == "External") continue;
    // With duplicate Ids, the last relationship wins.
    out[attribute(r, "Id").value()] = resolvePartName(dir, attribute(r, "Target").value());
  }
  return out;
}

std::string relatedPart(const pugi::xml_node& root, const std::string& dir, std::string_view type,
                        std::string fallback) {
  const std::string suffix = "/" + std::string(type);
  // The match is on the whole last segment of the Type after a slash, so "styles" does not match a
  // type ending "xstyles". The last matching relationship wins, and external targets are not
  // excluded here.
  for (auto rel : children(root, "Relationship"))
    if (std::string_view(attribute(rel, "Type").value()).ends_with(suffix))
      fallback = resolvePartName(dir, attribute(rel, "Target").value());
  return fallback;
}

}  // namespace peltrix::sheet::io
