#include "inclusions/host_subtraction.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::inclusions {

namespace ic = frame::inclusion_columns;
using enum frame::CellId;
using frame::fx;
using frame::num;
using sheet::Sheet;

namespace {

// The row of the first analysis of the analysis list of "Information".
constexpr std::int32_t kFirstRow = frame::analysisRow(1);

constexpr std::array kTypes = {
    InclusionTypeInfo{InclusionType::Silicate, "SilicateI", "Oxide/Ele", "OxideForm", "Silicate inclusion",
                      "Fe2+/TFe"},
    InclusionTypeInfo{InclusionType::Carbonate, "CarbonateI", "Carbonate/Ele", "CarbonateForm",
                      "Carbonate inclusion", "Fe2+/TFe"},
    InclusionTypeInfo{InclusionType::Sulfide, "SulfideI", "Sulfide/Ele", "SulfideForm", "Sulfide inclusion",
                      "x of FexS"},
    InclusionTypeInfo{InclusionType::Fluid, "FluidI", "Chloride/Ele", "ChlorideForm", "Fluid inclusion", "Fe2+/TFe"},
};

constexpr std::array<const char*, 5> kMethodTexts = {"Element count", "Element content", "Element ratio",
                                                     "Kd(Element)", "Kd(Fe/Mg)"};

std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }

}  // namespace

// ---------------------------------------------------------------- kinds

const InclusionTypeInfo& inclusionTypeInfo(InclusionType t) { return kTypes[static_cast<std::size_t>(t)]; }

std::optional<InclusionType> inclusionTypeOfForm(std::string_view form) {
  for (const InclusionTypeInfo& t : kTypes)
    if (form == t.form) return t.type;
  return std::nullopt;
}

const char* methodText(Method m) { return kMethodTexts[static_cast<std::size_t>(m)]; }

std::optional<Method> methodOfText(std::string_view text) {
  for (std::size_t i = 0; i < kMethodTexts.size(); ++i)
    if (text == kMethodTexts[i]) return static_cast<Method>(i);
  return std::nullopt;
}

// ---------------------------------------------------------------- places

Sheet& sheetOf(sheet::Workbook& book, std::string_view name) {
  Sheet* s = book.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

std::int32_t InclusionSteps::lastRow() const { return frame::analysisRow(i32(places_.analyses)); }

void InclusionSteps::keepColumn(std::int32_t col) const {
  Sheet& s = info();
  sheet::PasteOptions values;
  values.type = sheet::PasteType::Values;
  sheet::pasteSpecial(s.cells(ic::kHeaderRow, col, lastRow(), col), s.cell(ic::kHeaderRow, ic::kPreviousValues),
                      values);
}

Variant typedValue(std::string_view text) {
  if (text.empty()) return Variant();
  double d = 0;
  if (sheet::parseNumber(text, d)) return Variant(d);
  return Variant(std::string(text));
}

// ---------------------------------------------------------------- settings

void InclusionSteps::WriteInclusionType(InclusionType t) const {
  const InclusionTypeInfo& i = inclusionTypeInfo(t);
  sheet::Workbook& wb = book_;
  frame::writeCell(wb, InclusionMatrixKey, Variant(i.matrixKey));
  frame::writeCell(wb, InclusionMatrixForm, Variant(i.form));
  // The default Fe2+/TFe: 0.5 for the element reference materials, otherwise 1
  // for sulfide (fluid) inclusions and 0.75 for the others.
  const char* full = t == InclusionType::Fluid ? "ChlorideForm" : "SulfideForm";
  if (lastRow() >= kFirstRow)
    info().cells(kFirstRow, ic::kFeRatio, lastRow(), ic::kFeRatio)
        .setFormula("=IF(" + frame::colR1C1(frame::analysis_columns::kMarker) + "<>\"EleSTD\",IF(" +
                    frame::ref(InclusionMatrixForm) + "=\"" + full +
                    "\",1,0.75),0.5)");
}

void InclusionSteps::WriteMethod(Method m) const { frame::writeCell(book_, HostSubtractionMethod, Variant(methodText(m))); }

std::string ReferenceLookupFormula(int channel) {
  const long long k = channel + 4;
  // The sample name of the analysis in the formula's row.
  const std::string match =
      "MATCH(" + frame::analysisOwnRowRef(frame::analysis_columns::kSampleName) + "," + frame::materialNamesRef() + ",0)";

  const std::string index = "INDEX(" +
                            frame::referenceRef(frame::reference_rows::kMaterials, static_cast<std::int32_t>(k)) + "," +
                            match + ")";
  return "=IF(ISERROR(" + match + ")=TRUE,\"\",IF(" + index + "=0,\"\"," + index + "))";
}

void InclusionSteps::WriteNormalizingComponent(const std::string& text, int p) const {
  sheet::Workbook& wb = book_;
  Sheet& s = info();
  keepColumn(ic::kNormalizingContent);
  frame::writeCell(wb, InclusionNormalizerRecord, Variant(text));
  frame::writeCell(wb, InclusionNormalizer, Variant(text));
  frame::writeCell(wb, InclusionNormalizerIndexRecord, Variant(p));
  frame::writeCell(wb, InclusionNormalizerIndex, Variant(p));
  if (lastRow() >= kFirstRow) {
    sheet::Range column = s.cells(kFirstRow, ic::kNormalizingContent, lastRow(), ic::kNormalizingContent);
    if (text == "BulkSal")
      column.clearContents();
    else if (text == "BulkCom")
      column.setValue(Variant(100.0));
    else
      column.setFormula(ReferenceLookupFormula(p));
  }
  s.setValue(ic::kHeaderRow, ic::kNormalizingContent, Variant(text));
}

void InclusionSteps::WriteNormalizingContent(int n, double value) const {
  info().setValue(analysisRow(n), ic::kNormalizingContent, Variant(value));
}

void InclusionSteps::WriteFeRatio(int n, double value) const { info().setValue(analysisRow(n), ic::kFeRatio, Variant(value)); }

void InclusionSteps::WriteTarget(int n, std::string_view text, bool recordOnly) const {
  Sheet& s = info();
  const Variant v = typedValue(text);
  if (!recordOnly) s.setValue(analysisRow(n), ic::kGivenValue, v);
  s.setValue(analysisRow(n), ic::kTargetRecord, v);
}

// ---------------------------------------------------------------- elements

bool InclusionSteps::MarkElementTrace(int channel) const {
  Sheet& es = sheet("ElementSummary");
  if (!sheet::textEqualsIgnoreCase(es.text(frame::summary_rows::kClassRow, channel + 4), "major")) return false;
  es.setValue(frame::summary_rows::kClassRow, channel + 4, Variant("trace"));
  return true;
}

void InclusionSteps::KeepGivenValues() const { keepColumn(ic::kGivenValue); }

void InclusionSteps::WriteGivenLookup(int channel) const {
  if (lastRow() >= kFirstRow)
    info().cells(kFirstRow, ic::kGivenValue, lastRow(), ic::kGivenValue).setFormula(ReferenceLookupFormula(channel));
}

void InclusionSteps::ClearGivenValues() const {
  if (lastRow() < kFirstRow) return;
  const sheet::Range given = info().cells(kFirstRow, ic::kGivenValue, lastRow(), ic::kGivenValue);
  sheet::clear(given, sheet::ClearWhat::Contents);
  sheet::clear(given, sheet::ClearWhat::Formats);
}

void InclusionSteps::WriteGivenCaption(const std::string& caption) const {
  info().setValue(ic::kHeaderRow, ic::kGivenValue, Variant(caption));
}

void InclusionSteps::WriteHostElement1(const std::string& label, int channel) const {
  sheet::Workbook& wb = book_;
  frame::writeCell(wb, HostRatioNumerator, Variant(label));
  frame::writeCell(wb, HostRatioNumeratorIndex, Variant(channel));
}

void InclusionSteps::WriteHostElement2(const std::string& label, int channel) const {
  sheet::Workbook& wb = book_;
  frame::writeCell(wb, HostRatioDenominator, Variant(label));
  frame::writeCell(wb, HostRatioDenominatorIndex, Variant(channel));
}

void InclusionSteps::ClearHostElement2(bool position) const {
  sheet::Workbook& wb = book_;
  frame::clearCell(wb, HostRatioDenominator);
  if (position) frame::clearCell(wb, HostRatioDenominatorIndex);
}

// ---------------------------------------------------------------- per analysis

Variant InclusionSteps::HostProportion(int n) const { return info().value(analysisRow(n), ic::kHostProportion); }

bool InclusionSteps::HostProportionOpen(int n) const {
  const Variant f = HostProportion(n);
  return variantIsBlank(f) || (f.isNumber() && f.number() == 0);
}

bool InclusionSteps::IsReferenceMaterial(int n) const {
  return markedStandardKind(info().text(analysisRow(n), frame::analysis_columns::kMarker)) == StandardKind::Element;
}

Variant InclusionSteps::CountOfElement(int n, int channel) const {
  return sheet("Calculation").value(i32(places_.kdRow + n), channel + 4);
}

Variant InclusionSteps::InclusionRatio(int n) const {
  const Places& p = places_;
  return sheet("ElementSummary").value(i32(p.inclRow + n - 1), i32(p.channels + 5));
}

Variant InclusionSteps::KdOfElement1(int n) const { return sheet("Calculation").value(i32(places_.kdRow + n), 2); }

Variant InclusionSteps::KdFeMg(int n) const { return sheet("Calculation").value(i32(places_.kdRow + n), 4); }

SolveOutcome InclusionSteps::SolveHostProportion(int n, Method m, double target, int channel1) const {
  Sheet& s = info();
  const std::int32_t r = analysisRow(n);
  const Places& p = places_;
  SolveOutcome out;

  if (m == Method::ElementCount) {
    // The host share that removes all of element 1 from the inclusion: the
    // mixed over the host signal of element 1, copied while F is still 0.
    const Variant d = KdFeMg(n);
    if (!d.isNumber() || !std::isfinite(d.number())) {
      out.status = SolveOutcome::Status::NotReached;
      out.problem = "the mixed over the host signal of element 1 is no number (" + variantText(d) +
                    "): the host signal of element 1 is missing or 0";
    } else {
      s.setValue(r, ic::kHostProportion, d);
    }
    out.hostProportion = HostProportion(n);
    out.reached = CountOfElement(n, channel1);
    return out;
  }

  Sheet* goalSheet = nullptr;
  std::int32_t goalRow = 0, goalCol = 0;
  switch (m) {
    case Method::ElementContent:
    case Method::ElementRatio:
      goalSheet = &sheet("ElementSummary");
      goalRow = i32(p.inclRow + n - 1);
      goalCol = i32(p.channels + 5);
      break;
    case Method::KdFeMg:
      goalSheet = &sheet("Calculation");
      goalRow = i32(p.kdRow + n);
      goalCol = 4;
      break;
    default:
      goalSheet = &sheet("Calculation");
      goalRow = i32(p.kdRow + n);
      goalCol = 2;
      break;
  }

  const Variant before = s.value(r, ic::kHostProportion);
  if (s.hasFormula(r, ic::kHostProportion)) {
    out.status = SolveOutcome::Status::NotReached;
    out.problem = "its host proportion (Information!" + sheet::columnLetters(ic::kHostProportion) +
                  std::to_string(r) + ") holds a formula, which the goal seek cannot change";
  } else if (!variantIsBlank(before) && !before.isNumber()) {
    out.status = SolveOutcome::Status::NotReached;
    out.problem = "its host proportion (Information!" + sheet::columnLetters(ic::kHostProportion) +
                  std::to_string(r) + ") holds the text \"" + variantText(before) + "\"";
  } else if (!sheet::goalSeek(goalSheet->cell(goalRow, goalCol), target, s.cell(r, ic::kHostProportion))) {
    const Variant closestF = s.value(r, ic::kHostProportion);
    const Variant closest = goalSheet->value(goalRow, goalCol);
    out.status = SolveOutcome::Status::NotReached;
    out.problem = "the goal seek did not reach " + sheet::formatGeneralNumber(target) + " (closest " +
                  variantText(closest) + " at a host proportion of " + variantText(closestF) + ")";
    // F goes back to what it was: a proportion that does not meet the target is no result.
    if (variantIsBlank(before))
      s.clearContents(sheet::CellRect{r, ic::kHostProportion, r, ic::kHostProportion});
    else
      s.setValue(r, ic::kHostProportion, before);
  }
  out.hostProportion = HostProportion(n);
  out.reached = goalSheet->value(goalRow, goalCol);
  return out;
}

void InclusionSteps::RecoverHostProportion(int n) const { info().setValue(analysisRow(n), ic::kHostProportion, Variant(0.0)); }

}  // namespace peltrix::inclusions
