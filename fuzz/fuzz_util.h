// What the fuzz targets share: a scratch folder of the process (in memory
// where /dev/shm exists) and the fuzz input written to a file in it, for the
// readers that take a path.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace peltrix::fuzz {

inline std::filesystem::path scratchBase() {
  namespace fs = std::filesystem;
  return fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path dir = [] {
    namespace fs = std::filesystem;
    fs::path d = scratchBase() / ("peltrix_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(d);
    static const pid_t owner = ::getpid();
    std::atexit([] {
      std::error_code ec;
      if (::getpid() == owner) fs::remove_all(scratchBase() / ("peltrix_fuzz_" + std::to_string(owner)), ec);
    });
    return d;
  }();
  return dir;
}

// Writes the bytes to scratchFolder()/name and returns the path.
inline std::filesystem::path writeInput(const std::string& name, std::string_view bytes) {
  const std::filesystem::path p = scratchFolder() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

// PELTRIX_FUZZ_VERBOSE=1 prints every refusal (to see why inputs are refused).
inline void noteRefusal(const std::exception& e) {
  static const bool verbose = std::getenv("PELTRIX_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "refused: %s\n", e.what());
}

// Whether PELTRIX_FUZZ_KNOWN_FAULTS (comma-separated; fuzz/run.sh sets it)
// names an open fault the targets step around until it is mended.
inline bool knownFault(const char* name) {
  static const std::string list = [] {
    const char* v = std::getenv("PELTRIX_FUZZ_KNOWN_FAULTS");
    return "," + std::string(v ? v : "") + ",";
  }();
  return list.find("," + std::string(name) + ",") != std::string::npos;
}

// Takes the first byte of the input as a choice (0 when empty).
inline std::uint8_t takeByte(std::string_view& in) {
  if (in.empty()) return 0;
  const auto b = static_cast<std::uint8_t>(in.front());
  in.remove_prefix(1);
  return b;
}

// The input up to the first line end as one text, the rest stays.
inline std::string takeLine(std::string_view& in) {
  const std::size_t nl = in.find('\n');
  std::string line(in.substr(0, nl));
  in.remove_prefix(nl == std::string_view::npos ? in.size() : nl + 1);
  return line;
}

}  // namespace peltrix::fuzz
