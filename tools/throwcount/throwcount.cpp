// libpeltrix-throwcount.so: counts the exceptions a program throws, by type
// and message, and prints the count when the program ends. Loaded with
// LD_PRELOAD in front of any program of the build:
//
//   LD_PRELOAD=build/lib/libpeltrix-throwcount.so build/bin/Peltrix --script ...
//
// It stands in for the C++ runtime's __cxa_throw, counts the throw and hands
// it on to the runtime's own. A program that throws nothing prints nothing;
// one that throws prints its summary, named after it, to stderr, or appended to the
// file PELTRIX_THROWCOUNT_OUT names (one line per program: several programs of
// one run, e.g. a script that starts companions, add up in that file).
#include <cxxabi.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>

namespace {

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

struct Counts {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, long> byKind;  // (type, what()) -> throws
  long total = 0;
  ~Counts();
};

Counts& counts() {
  static Counts c;
  return c;
}

std::string demangled(const std::type_info* t) {
  int status = 0;
  char* name = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
  std::string s = status == 0 && name != nullptr ? name : t->name();
  std::free(name);
  return s;
}

// The message of a thrown std::exception ("" for other types).
std::string message(void* object, std::type_info* type) {
  // The handler's type decides whether it catches the thrown type (and
  // adjusts the pointer to its base).
  void* adjusted = object;
  if (typeid(std::exception).__do_catch(type, &adjusted, 1)) return static_cast<const std::exception*>(adjusted)->what();
  return "";
}

Counts::~Counts() {
  std::FILE* out = stderr;
  const char* path = std::getenv("PELTRIX_THROWCOUNT_OUT");
  if (path != nullptr && *path != '\0') {
    if (std::FILE* f = std::fopen(path, "a")) out = f;
  }
  std::fprintf(out, "throwcount: %s: %ld throw(s)\n", program_invocation_short_name, total);
  for (const auto& [kind, n] : byKind)
    std::fprintf(out, "throwcount: %s: %6ld  %s  \"%s\"\n", program_invocation_short_name, n, kind.first.c_str(),
                 kind.second.c_str());
  if (out != stderr) std::fclose(out);
}

}  // namespace

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  static const CxaThrow next = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
  {
    Counts& c = counts();
    std::string what = message(object, type);
    if (what.size() > 120) what = what.substr(0, 117) + "...";
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.total;
    ++c.byKind[{demangled(type), std::move(what)}];
  }
  next(object, type, destroy);
  std::abort();  // the runtime's __cxa_throw does not return
}
