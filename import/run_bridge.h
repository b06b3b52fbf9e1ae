// The import's stage between the run record and its steps: each entry point
// reads the record into the typed inputs of a step (import/*.h), calls the
// step and writes its result back into the record. The only file of import/
// that reaches the record; the run drivers and the windows call these.
#pragma once

#include <functional>

#include "import/material_names.h"

namespace peltrix {

// Reads the analysis list (RawDataFolder/SelectedFileName) into AnalysisTable
// and AnalysisNum; a failure shows its warning and withdraws the run.
void LoadAnalysisList();

// Imports every analysis of AnalysisTable into its own sheet of the
// calculation workbook, writes the analysis rows of "Information", the run name
// and the longest reading count; the run's tables keep the analyses with data.
void LoadAnalyses();

// Splits the channel labels of the run into IsotopeTable (label, symbol, mass)
// and "Calculation" rows 1 and 2 (laser runs: the first analysis sheet, row
// HeaderRow; solution runs: "Calculation" row 1); laser runs repeat the two
// rows from column IsotopeNum + 7, and laser runs of the make "Optimass" take
// row 1 from MeaElementMass.csv, naming the masses it does not list.
void NormalizeIsotopeLabels();

// Converts every export of the run when the make is "Nu Plasma" and the
// format ".run" or ".csv" (the analyses then read the converted files);
// sets the progress text in every laser run.
void FormatNuPlasmaData();

}  // namespace peltrix

namespace peltrix::import {

// The matcher of the run's reference materials (RefMaterialTable and the aliases file).
MaterialMatcher runMaterials();
// That matcher as a step's inputs take it: of the materials the record holds
// now, built when the step first asks for it (the aliases file is read, and a
// damaged one stops the run, only where a step needs the matcher).
std::function<MaterialMatcher()> runMaterialsWhenAsked();

// Tags and counts the QC analyses (QCElement, QCIsotope, QCAnalysisNum).
void MarkQCSamples();

// The standards bookkeeping of the run: the standards tables and counts, the
// standard kind of each analysis of a reference material, and the lists of
// "Information" and "R.V.".
void CollectStandardInformation();

// The element reference materials of RefMaterialTable that the analysis list names.
int ElementMaterialsInList();

// Stops the run before anything is computed when the analysis list names more
// element reference materials than a run takes: a message names the count and
// the limit, and the program ends.
void CheckStandardLimits();

// Sets BlockOffset and every anchor of "Calculation" and "ElementSummary"; unless
// ReopenFlag is set also records N and the corrected-block offset in "Information"
// and writes the defaults, formulas and highlight rules of the analysis rows.
void WriteAnalysisTable();

// Reads M from "Information" C29 and sets the anchors of the "Calibration" blocks.
void ComputeCalibrationBlockRows();

// Checks and imports the reference tables of the run into "R.V."
// (ParameterFileTable) and reads the run's reference materials
// (RefMaterialTable, RefMaterialNum).
void LoadReferenceMaterials();

}  // namespace peltrix::import
