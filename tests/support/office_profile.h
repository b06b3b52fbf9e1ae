// A private LibreOffice profile for the tests that have LibreOffice read,
// print or convert a saved workbook: a folder of the test's own, so that two
// conversions at once never share a profile.
//
// The profile counts as already used by this LibreOffice (its setting
// "ooSetupLastVersion"): on the first start of a profile with a new version
// LibreOffice runs a self-test of its drawing that costs several seconds of
// CPU, more than the conversion itself, and changes nothing the tests read
// (conversions, printed pages and values are the same without it). A version number above any release keeps
// the profile "used" whatever LibreOffice is installed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ui/huge_pages.h"

namespace peltrix::testing {

// Creates `folder`/user/registrymodifications.xcu holding the setting above
// and `items` (more <item> elements, e.g. the recalculation mode on load),
// unless LibreOffice already keeps its settings there (a profile used before
// by the same test), and returns soffice's argument that starts it on this
// profile.
inline std::string officeProfile(const std::filesystem::path& folder, const std::string& items = "") {
  const std::string argument = "-env:UserInstallation=file://" + folder.string();
  const std::filesystem::path settings = folder / "user" / "registrymodifications.xcu";
  if (std::filesystem::exists(settings)) return argument;
  std::filesystem::create_directories(settings.parent_path());
  std::ofstream out(settings);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
         "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
      << items << "</oor:items>\n";
  out.close();
  if (!out) throw std::runtime_error("cannot write the LibreOffice profile in " + folder.string());
  return argument;
}

// The shell's assignment that starts LibreOffice (put before `timeout ... soffice`)
// with the C library allocator's settings the programs give themselves
// (ui/huge_pages.h): huge pages where it asks, large blocks from its heaps
// and its heaps kept, not given back. With the C library's defaults its
// loading of a saved result spent much of its time taking fresh pages from
// the system; a 30-analysis result converted to PDF took about 1.5 times the
// CPU. What LibreOffice reads, calculates and prints is the same. Nothing
// where the environment already names allocator settings of its own.
inline std::string officeAllocator() {
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return "";
  return "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=" + std::to_string(ui::kMmapThreshold) +
         ":glibc.malloc.trim_threshold=2147483647:glibc.malloc.top_pad=" + std::to_string(ui::kTopPad) + " ";
}

// The shell's command that starts LibreOffice headless on the profile `folder`
// (officeProfile, with `items`), with the allocator's settings above, given at
// most `seconds`: its arguments follow.
inline std::string officeCommand(const std::filesystem::path& folder, int seconds, const std::string& items = "") {
  return officeAllocator() + "timeout " + std::to_string(seconds) + " soffice " + officeProfile(folder, items) +
         " --headless";
}

}  // namespace peltrix::testing
