// QC tags and the standards bookkeeping: which analyses are QC analyses and
// which are analyses of reference materials, their counts, the standard tables
// EleStdTable and IsoStdTable, the standards lists of "Information" and the
// reference-value and matrix-factor tables of "R.V.".
#pragma once

#include <string_view>

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::import {

void MarkQCSamples();
void CollectStandardInformation();

// The element reference materials a run calibrates against: the rows of the
// reference-value table of "R.V." (rows 2 to 50) hold them with a laser run's
// blank.
inline constexpr int kMaxElementMaterials = 48;
// The element reference materials of the reference-material table that the
// analysis list names (sample names, any letter case).
int ElementMaterialsInList();
// Stops the run before anything is computed when the analysis list names more
// element reference materials than a run takes: a message names the count and
// the limit, and the program ends.
void CheckStandardLimits();

class MaterialMatcher;

// Counts the cells of rows r1..r2, columns c1..c2 that name `name`: the whole
// content equal to it, spaces at the ends and letter case aside, or, for a
// reference material, any spelling of it that the matcher knows (never
// wildcards or comparison operators); an empty name counts the blank cells.
// Every count of a material or of the QC analyses goes through it.
int countNamed(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name,
               const MaterialMatcher& materials);
int countNamed(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name);

// The name cells (columns B and C of the analysis rows 4 to N + 3 of a solution
// run's "Calculation") that name a reference material in another spelling are
// rewritten as the table writes it; names that look like a material but match
// none are listed in one notice.
void unifyMaterialNames(sheet::Sheet& calc, int N, const MaterialMatcher& materials);

}  // namespace peltrix::import
