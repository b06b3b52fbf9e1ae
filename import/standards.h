// QC tags and the standards bookkeeping: which analyses are QC analyses and
// which are analyses of reference materials, their counts, the standard tables
// EleStdTable and IsoStdTable, the standards lists of "Information" and the
// reference-value and matrix-factor tables of "R.V.". The steps take the run's
// analyses, materials and choices as values and return the counts and tables
// (import/run_bridge.h keeps them in the run record).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/run_types.h"
#include "common/talk.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::import {

class MaterialMatcher;

// What the QC tagging takes: the analyses (N), the kind of run, the QC
// materials chosen in the main setting window (names as written there), the
// data file the names come from (a solution run's notice names it).
struct QCInputs {
  int analyses = 0;
  bool solution = false;
  std::string qcElement, qcIsotope;
  int qcIsotopeCount = 0;  // the isotope QC's count so far (a solution run keeps it)
  std::string dataFile;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// The QC materials as the run keeps them (a solution run's element QC is the
// tag "ElementQC") and the number of their analyses.
struct QCResult {
  std::string qcElement, qcIsotope;
  bool qcElementRenamed = false, qcIsotopeRenamed = false;  // spelt as the reference-material table writes it
  int qcElementCount = 0, qcIsotopeCount = 0;
  int qcAnalyses = 0;
};
// Tags the QC analyses (a solution run's "QC" names in "Calculation") and
// counts them; writes the counts into "Information".
QCResult markQCSamples(sheet::Workbook& book, const QCInputs& in, const MaterialMatcher& materials);

// What the standards bookkeeping takes: the run's reference materials (entry
// k of the table at index k; index 0 an empty entry), the analyses, the
// channels, the calculation type and the row offset of the drift-corrected
// block of "Calculation".
struct StandardsInputs {
  bool solution = false;
  int analyses = 0;  // N
  int correctedOffset = 0;
  int channels = 0;  // IsotopeNum
  std::vector<RefMaterialEntry> materials;
  peltrix::ProDataType proDataType = ProDataType::None;
  peltrix::IsotopeSystem isotopeSystem = IsotopeSystem::None;
  std::string firstAnalysisName;  // the analysis on show first ("" for none)
};
// The reference-material analyses found, their tables and counts.
struct StandardsResult {
  int stdAnalysisNum = 0, stdNum = 0;
  int eleStdNum = 0, eleStdAnalysisNum = 0;
  int isoStdNum = 0, isoStdAnalysisNum = 0;
  bool isoStdAnalysesCounted = false;
  std::optional<int> blankNum;  // a laser run's one blank; a solution run counts none
  // Whether the lists were collected ("R.V." and "Information" there): the
  // counts of the standards and of the calibration's analyses below only then.
  bool complete = false;
  int caliStdAnalysisNum = 0;
  StandardTable<EleStdEntry> eleStdTable{1, 1};
  StandardTable<IsoStdEntry> isoStdTable{1, 1};
  // The standard kind of each analysis of a reference material.
  std::vector<std::pair<int, StandardKind>> standardKinds;
};
// Finds the analyses of every reference material in the analysis list of
// "Information", fills the standards tables and lists, and the reference-value
// tables of "R.V.". Without the workbook, "R.V." or "Information" only the
// counts are reset.
StandardsResult collectStandardInformation(sheet::Workbook* book, const StandardsInputs& in,
                                           const MaterialMatcher& materials);

// The element reference materials a run calibrates against: the rows of the
// reference-value table of "R.V." (rows 2 to 50) hold them with a laser run's
// blank.
inline constexpr int kMaxElementMaterials = 48;

// The element reference materials of the reference-material table (entry k at
// index k) that the analyses' sample names name (any letter case, any spelling).
int elementMaterialsInList(const std::vector<RefMaterialEntry>& table, const std::vector<std::string>& samples,
                           const MaterialMatcher& materials);

// The message that stops a run whose list names more element reference
// materials than a run takes.
std::string tooManyElementMaterialsMessage(int materials);

// Counts the cells of rows r1..r2, columns c1..c2 that name `name`: the whole
// content equal to it, spaces at the ends and letter case aside, or, for a
// reference material, any spelling of it that the matcher knows (never
// wildcards or comparison operators); an empty name counts the blank cells.
// Every count of a material or of the QC analyses goes by this rule (the
// standards count all materials of the table in one pass, as it would).
int countNamed(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name,
               const MaterialMatcher& materials);

// The name cells (columns B and C of the analysis rows 4 to N + 3 of a solution
// run's "Calculation") that name a reference material in another spelling are
// rewritten as the table writes it; names that look like a material but match
// none are listed in one notice (naming `dataFile`).
void unifyMaterialNames(sheet::Sheet& calc, int N, const MaterialMatcher& materials, const std::string& dataFile,
                        const std::string& messageTitle, Talk& talk);

}  // namespace peltrix::import
