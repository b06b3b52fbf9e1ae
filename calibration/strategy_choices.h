// The choices of the calibration strategy that go beyond the strategy cells:
// the internal-standard content of every analysis ("Information" column H of
// the analysis rows), the count of analyses that have one, and the matrix form
// of the analysed material (SampleType, MatrixKey and MatrixForm of the cell map).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// ---------------------------------------------------------------- internal-standard contents

// The content (wt%) given to a sample that is no reference material: 15.3 for
// 29Si and 48.97 for 90Zr or 91Zr in zircon runs, 0 otherwise.
double DefaultInternalStandardContent(const std::string& elementLabel, const std::string& sampleType);

// The lookup formula of column H for the element at isotope index `index`
// (1 for column E): the reference content of a reference material in wt%, the
// default content for any other sample.
std::string InternalStandardContentFormula(int index, double defaultContent);

// Writes the lookup into H101:H(100 + N). With keepTyped, the rows whose
// content the analyst typed (a constant) keep it and only the others receive
// the lookup.
void WriteInternalStandardContents(sheet::Workbook& book, int analyses, int index, const std::string& elementLabel, const std::string& sampleType,
                                   bool keepTyped);

// The number of analysis rows whose column H holds a content the analyst
// typed (a constant, not the lookup formula).
int TypedInternalStandardContents(sheet::Workbook& book, int analyses);

// The analysis rows (1-based positions in the list) whose column H holds no
// positive content: a sample that is no reference material and has no typed
// content, a reference material without a value for the element, text, an
// error. Internal-standard normalisation would save every content of such an
// analysis as 0 or an error.
std::vector<int> AnalysesWithoutInternalStandardContent(sheet::Workbook& book, int analyses);

// The count of the analyses that have an internal-standard content: a formula
// in its own cell (InternalStdCount of the cell map), N minus the empty contents.
void WriteInternalStandardCount(sheet::Workbook& book, int analyses);
// Its value; empty when the count has never been written.
std::optional<double> InternalStandardCount(sheet::Workbook& book);
std::string InternalStandardCountFormula(int analyses);

// ---------------------------------------------------------------- matrix form

enum class SampleMatrix { Silicate, Metal, Oxide, Sulfide, Fluoride, Carbonate };

struct SampleMatrixCells {
  const char* name;     // C10, also the menu item's name
  const char* formKey;  // D10, the rows of the matrix factors
  const char* formName; // E10, the row of the model components
};
SampleMatrixCells SampleMatrixCellsOf(SampleMatrix m);

// Writes the matrix cells of the calculation workbook.
void SetSampleMatrix(sheet::Workbook& book, SampleMatrix m);

// The matrix a stored form name stands for (a silicate is stored as an
// oxide); empty for any other text.
std::optional<SampleMatrix> SampleMatrixOfForm(const std::string& formName);

}  // namespace peltrix::calibration
