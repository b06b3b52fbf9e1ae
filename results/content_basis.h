// What the element contents of a laser run stand on: the calibration gives
// each element's content only up to the share of the sample that each spot
// ablated, and the calibration strategy scales them to the sample. A strategy
// is a basis only where it fits the run:
// - the simple calibration ("SEC"), chosen by the analyst, scales nothing;
// - internal-standard normalisation ("ESIS") needs its element (Information
//   B50); each analysis' content of it is enforced where it is set (a zircon's
//   15.3 % Si or 48.97 % Zr);
// - normalisation to the analysis total ("AYCF") makes the compounds of the
//   measured elements add up to the whole sample: it stands on the major
//   elements of the sample's matrix (the classes of
//   CommonParameters/ElementsName.csv: a zircon's Si and Zr, a silicate's Na
//   to Fe, a carbonate's Mg, Ca, Mn, Fe). Over a run that measures none of
//   them (Hg, Pb, Th and U of a U-Pb run on a zircon) it is no basis; over a
//   run that measures some of them the contents stand, but read high by the
//   share of the sample that the majors not measured hold (a silicate run
//   without P and Mn: a few tenths of a percent of a basalt).
// The basis cell of "ElementSummary" (D3) holds why the contents have no
// basis, and the caveat cell (D5) what the majors not measured mean for them:
// formulas of the strategy, the element and the matrix in force, so the
// contents follow the calibration window's choices. While the basis cell shows
// a reason, every content, uncertainty and detection limit is empty and the
// contents' heading says why; the caveat stands in the heading beside them.
#pragma once

#include <string>
#include <vector>

#include "common/paths.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::results {

// The heading of contents without a basis, followed by the reason.
inline constexpr const char* kContentsWithoutBasisTitle = "Contents not calibrated: ";
// What stands between the heading of contents with a caveat and the caveat.
inline constexpr const char* kContentsCaveatSeparator = ": ";
// Why the contents of a run without an element reference material have no
// basis, and the note of such a run where the analyst asks for contents.
inline constexpr const char* kNoElementReferenceMaterial = "no element reference material was analysed in this run";
inline constexpr const char* kContentsAskedWithoutElementReferenceMaterial =
    "No element reference material was analysed in this run: element contents cannot be calibrated, and their columns "
    "stay empty.";
// The question of a run whose contents want a normalising or internal-standard
// element (as "Export report" asks it).
inline constexpr const char* kContentBasisQuestion =
    "You forget to set the normalizing (IS) element for calibration of trace element contents! Do you want to set "
    "it?";

// The major elements of a sample matrix: every element whose class in the
// matrix's row of CommonParameters/ElementsName.csv ("Element class in
// <matrix>") is not "Trace".
struct MatrixMajors {
  std::string matrix;
  std::vector<std::string> elements;
};
// The matrices of the table in its order; none when the table cannot be read
// (the check of the reference tables names it).
std::vector<MatrixMajors> ReadMatrixMajors(const ProgramFolder& folder);

// Why the normalisation to the analysis total has no basis in the matrix,
// whose elements the run measures `channelElements` of: "" unless it measures
// none of its major elements.
std::string UnmeasuredMajorsReason(const MatrixMajors& majors, const std::vector<std::string>& channelElements);
// What the normalisation to the analysis total means where the run measures
// some of the matrix's major elements but not all: "" where it measures all
// or none of them.
std::string UnmeasuredMajorsCaveat(const MatrixMajors& majors, const std::vector<std::string>& channelElements);

// The formulas of the basis cell and of the caveat cell, for a run that
// measures `channelElements`: the reason (the caveat) of the strategy in force
// ("ElementSummary" D10), its element ("Information" B50) and the matrix
// ("Information" C10; a matrix the table has no row of counts as "Silicate",
// as the element classes do).
std::string ContentBasisFormula(const std::vector<MatrixMajors>& matrices,
                                const std::vector<std::string>& channelElements);
std::string ContentCaveatFormula(const std::vector<MatrixMajors>& matrices,
                                 const std::vector<std::string>& channelElements);

// Writes the basis and caveat cells of "ElementSummary" of a run (geometry
// `g`) that calibrated its contents, for the elements of its channels (its
// row 1).
void WriteContentBasis(sheet::Workbook& book, const frame::RunGeometry& g, const std::vector<MatrixMajors>& matrices);

// The basis cell of a run without an element reference material: that reason
// (its contents cannot be calibrated whatever the strategy).
void WriteContentsWithoutElementReferenceMaterial(sheet::Workbook& book);

// Why the contents of the workbook stand without a basis ("" while they have one).
std::string ContentsWithoutBasis(sheet::Workbook& book);
// The same as the run says it (a notice and a note of the saved result): "" while they have one.
std::string ContentsWithoutBasisNote(sheet::Workbook& book);
// What the majors the run does not measure mean for its contents, as a note of
// the saved result: "" where nothing is to be said.
std::string ContentsCaveatNote(sheet::Workbook& book);

}  // namespace peltrix::results
