// The host-matrix subtraction of melt and fluid inclusions: the cells of
// "Information" in which a run of sample type "Inclusion" keeps the inclusion
// type, the normalising component, Fe2+/TFe, the host-subtraction method and
// elements, the given values and the host proportion of every analysis, and
// the solving of the host proportion. The formulas of the calculation (the
// host-corrected inclusion block of "Calculation", the inclusion contents of
// "ElementSummary") read these cells, so every setting reaches the results by
// recalculation and stays in a saved workbook.
//
// The steps work on the workbook and the places they are given
// (InclusionSteps); inclusions/run_bridge.h gives them the run's. The
// inclusion window (inclusionwindow/) maps its controls to these steps; the
// steps show no messages: they return what happened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/run_types.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}

namespace peltrix::inclusions {

// ---------------------------------------------------------------- kinds

enum class InclusionType { Silicate, Carbonate, Sulfide, Fluid };

struct InclusionTypeInfo {
  InclusionType type;
  const char* menuItem;  // the inclusion window's menu item
  const char* matrixKey;  // "Information" H10
  const char* form;       // "Information" I10
  const char* caption;    // the inclusion window's caption
  const char* feCaption;  // the caption of the Fe2+/TFe box
};
const InclusionTypeInfo& inclusionTypeInfo(InclusionType t);
// The type whose form name I10 holds (exact comparison); none for any other text.
std::optional<InclusionType> inclusionTypeOfForm(std::string_view form);

enum class Method { ElementCount, ElementContent, ElementRatio, KdElement, KdFeMg };
// The text of "Information" G81 ("Element count", ..., "Kd(Fe/Mg)").
const char* methodText(Method m);
// The method whose text G81 holds (exact comparison); none for any other text.
std::optional<Method> methodOfText(std::string_view text);

// ---------------------------------------------------------------- places

// Where the quantities of one analysis stand.
struct Places {
  long long analyses = 0;  // N
  long long channels = 0;  // m, channel i in column 4 + i
  long long kdRow = 0;     // K: row K + n of "Calculation" is analysis n's host-corrected row
  long long inclRow = 0;   // S: row S + n - 1 of "ElementSummary" is analysis n's inclusion contents
};
// The row of analysis n in "Information".
inline std::int32_t analysisRow(int n) { return 100 + n; }

// The sheet `name` of a workbook; a ui::StatementFailure naming it when the workbook has none.
sheet::Sheet& sheetOf(sheet::Workbook& book, std::string_view name);

// The value that a typed text gives a cell: a number when the whole text is a
// number, otherwise the text (never a formula); the empty text empties.
Variant typedValue(std::string_view text);

// The reference-value lookup of channel p over the analysis rows of one column
// (X: the normalising content, Z: the given content of element 1).
std::string ReferenceLookupFormula(int channel);

// What the solving of one analysis' host proportion came to.
struct SolveOutcome {
  enum class Status {
    Solved,     // the goal cell reached the target (or the count was copied)
    NotReached  // the goal seek ended without reaching it: F is back to its previous value
  };
  Status status = Status::Solved;
  Variant hostProportion;  // F afterwards
  Variant reached;         // the goal cell afterwards (the measured value to show)
  std::string problem;     // why it was not reached
};

// The steps of the host subtraction on one workbook of an inclusion run whose
// analyses stand at `places`: its cells of "Information", "Calculation" and
// "ElementSummary" and nothing else.
class InclusionSteps {
 public:
  InclusionSteps(sheet::Workbook& book, const Places& places) : book_(book), places_(places) {}

  // ---------------------------------------------------------------- settings

  // H10 and I10, and the type's default Fe2+/TFe (the same formula for every
  // analysis, replacing the values entered before).
  void WriteInclusionType(InclusionType t) const;
  // G81.
  void WriteMethod(Method m) const;

  // The normalising component of the inclusion contents: a channel label, "BulkSal"
  // or "BulkCom", at list position p (channel i at i, "BulkSal" at m + 1, "BulkCom"
  // at m + 2). Copies column X (header included) as values into column AC,
  // records the choice in H50/I50 and L81/M81, fills X with the reference-value
  // lookup of the channel, empties it (bulk salinity) or fills 100 (bulk
  // component), and heads it with the choice.
  void WriteNormalizingComponent(const std::string& text, int p) const;
  // X(100 + n): the normalising content of analysis n.
  void WriteNormalizingContent(int n, double value) const;
  // Y(100 + n): Fe2+/TFe (x of FexS) of analysis n.
  void WriteFeRatio(int n, double value) const;
  // The target typed for analysis n: into the record column AE, and into the
  // given values Z unless recordOnly.
  void WriteTarget(int n, std::string_view text, bool recordOnly) const;

  // ---------------------------------------------------------------- elements

  // "ElementSummary" row 8 of the channel: a "major" class (any letter case)
  // becomes "trace", so that the element's contents are in µg/g. True when it changed.
  bool MarkElementTrace(int channel) const;
  // Copies Z100:Z(100 + N) as values into AC100:AC(100 + N).
  void KeepGivenValues() const;
  // Z101:Z(100 + N) := the reference-value lookup of the channel.
  void WriteGivenLookup(int channel) const;
  // Empties Z101:Z(100 + N), contents and formats.
  void ClearGivenValues() const;
  // Z100, the caption of the given values.
  void WriteGivenCaption(const std::string& caption) const;
  // H81/I81 and J81/K81.
  void WriteHostElement1(const std::string& label, int channel) const;
  void WriteHostElement2(const std::string& label, int channel) const;
  // Empties J81 (and K81 when both).
  void ClearHostElement2(bool position) const;

  // ---------------------------------------------------------------- per analysis

  // The host proportion F of analysis n (column AD of its row): empty, or the
  // number stored there.
  Variant HostProportion(int n) const;
  // Whether "Subtract host" applies: F empty or 0.
  bool HostProportionOpen(int n) const;
  // The kind of analysis n (column C): "EleSTD" marks an element reference material.
  bool IsReferenceMaterial(int n) const;

  // The quantities the window shows for analysis n.
  Variant CountOfElement(int n, int channel) const;  // Calculation row K + n, column 4 + channel
  Variant InclusionRatio(int n) const;               // ElementSummary row S + n - 1, column m + 5
  Variant KdOfElement1(int n) const;                 // Calculation B(K + n)
  Variant KdFeMg(int n) const;                       // Calculation D(K + n)

  // Solves the host proportion F of analysis n by the method: under Element count
  // F takes the value of D(K + n) (the mixed over the host signal of element 1);
  // under the other methods a goal seek changes F until the goal cell reaches the
  // target (content of element 1, ratio of elements 1 and 2, Kd of element 1, or
  // Kd(Fe)/Kd(Mg)). A goal seek that ends without reaching the target leaves F as
  // it was and says so; the other analyses are not touched.
  SolveOutcome SolveHostProportion(int n, Method m, double target, int channel1) const;
  // F := 0 (no host subtracted).
  void RecoverHostProportion(int n) const;

 private:
  sheet::Sheet& sheet(std::string_view name) const { return sheetOf(book_, name); }
  sheet::Sheet& info() const { return sheet("Information"); }
  // The last analysis row of "Information" (100 + N).
  std::int32_t lastRow() const;
  // Copies one column of the analysis rows, header included, as values into the
  // column that keeps the previous entries (AC).
  void keepColumn(std::int32_t col) const;

  sheet::Workbook& book_;
  Places places_;
};

}  // namespace peltrix::inclusions
