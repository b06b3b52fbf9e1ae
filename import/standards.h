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

// Counts the cells of rows r1..r2, columns c1..c2 whose whole content equals
// `name` without regard to letter case, taking the name literally (no
// wildcards or comparison operators); an empty name counts the blank cells.
int countLiteral(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name);

}  // namespace peltrix::import
