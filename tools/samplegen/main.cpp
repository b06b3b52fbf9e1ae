// peltrix-samplegen: writes a simulated laser-ablation batch with its analysis
// list and its truth, or (--kind solution) a solution batch export with its
// truth. The laser options are the table of options.cpp; the solution options
// are read here.
#include <iostream>
#include <string>
#include <vector>

#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/solution_batch.h"

namespace {

const char* kSolutionUsage =
    "solution batches (--kind solution; -o, -s, --data and -p as above, the prefix of 5 characters, S2501\n"
    "unless given):\n"
    "      --make M             agilent (default), agilent-cn, thermo, varian, optimass or elan: the export layout\n"
    "      --oxide              the laboratory's mixed standards and BaO, BaOH, CeO, NdO interferences (Agilent)\n"
    "      --masshunter         agilent: the batch table as a current MassHunter exports it (\"Total Dil.\", He mode,\n"
    "                           seven internal standards, rejected analyses, \"<0.000\", empty cells)\n"
    "      --unknowns N         unknown solutions, 1 to 200 (default 6; two are measured again)\n"
    "      --no-prefix-in-names agilent: data-file names as MassHunter names them (\"004SMPL.d\"), without the prefix\n";

}  // namespace

int main(int argc, char** argv) {
  namespace sg = peltrix::samplegen;
  // The solution options first; everything else goes to the table.
  sg::SolutionOptions solution;
  bool solutionKind = false, solutionOption = false, prefixGiven = false;
  std::vector<std::string> rest;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--kind" && i + 1 < args.size() && args[i + 1] == "solution") {
      solutionKind = true;
      ++i;
    } else if (a == "--make" || a == "--unknowns") {
      solutionOption = true;
      const std::string* v = value();
      bool ok = v != nullptr;
      if (ok && a == "--make") ok = sg::parseSolutionMake(*v, solution.make);
      if (ok && a == "--unknowns") {
        try {
          std::size_t used = 0;
          solution.unknowns = std::stoi(*v, &used);
          ok = used == v->size();
        } catch (const std::exception&) {
          ok = false;
        }
      }
      if (!ok) {
        std::cerr << "peltrix-samplegen: bad value for " << a << "\n" << sg::usageText() << kSolutionUsage;
        return 2;
      }
    } else if (a == "--oxide") {
      solutionOption = solution.oxide = true;
    } else if (a == "--masshunter") {
      solutionOption = solution.massHunter = true;
    } else if (a == "--no-prefix-in-names") {
      solutionOption = true;
      solution.prefixInNames = false;
    } else {
      if (a == "-p" || a == "--prefix") prefixGiven = true;
      rest.push_back(a);
    }
  }
  sg::Options opts;
  bool help = false;
  const std::string error = sg::parseCommandLine(rest, opts, help);
  if (help) {
    std::cout << sg::usageText() << kSolutionUsage;
    return 0;
  }
  if (error.empty() && solutionOption && !solutionKind) {
    std::cerr << "peltrix-samplegen: --make, --oxide, --masshunter, --no-prefix-in-names and --unknowns belong to --kind "
                 "solution\n";
    return 2;
  }
  if (!error.empty()) {
    std::cerr << "peltrix-samplegen: " << error << "\n" << sg::usageText() << kSolutionUsage;
    return 2;
  }
  if (solutionKind) {
    solution.seed = opts.seed;
    solution.outDir = opts.outDir;
    solution.dataDir = opts.dataDir;
    if (prefixGiven) solution.prefix = opts.prefix;
    try {
      const auto batch = sg::generateSolutionBatch(solution);
      std::cout << "wrote " << batch.analyses.size() << " analyses, " << batch.channels.size() << " channels, export "
                << batch.exportPath.string() << " (make \"" << batch.instrumentMake << "\")";
      if (!batch.oxideTablePath.empty()) std::cout << ", interference table " << batch.oxideTablePath.string();
      std::cout << "\n";
    } catch (const std::exception& e) {
      std::cerr << "peltrix-samplegen: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  try {
    const auto batch = sg::generateBatch(opts);
    std::cout << "wrote " << batch.analyses.size() << " analyses, " << batch.channels.size()
              << " channels, list " << batch.listPath.string() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "peltrix-samplegen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
