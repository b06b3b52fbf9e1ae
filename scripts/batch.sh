#!/usr/bin/env bash
# Your own laser batch, headless: an element-content run of Peltrix on the batch
# folder, driven through its windows by a UI script written here from the
# options; the result workbook is saved in the laser result folder, whose path
# is printed at the end. The batch folder is only read.
#
#   bash scripts/batch.sh FOLDER --prefix AB26 [--make Agilent] [--list AB26_List.xlsx]
#                         [--matrix Silicate] [--is Si29] [--qc BCR-2G] [--script-only]
#
# --make    the instrument as the main setting window lists it (Agilent, iCAP Q, Attom, Elan, ...)
# --prefix  the batch prefix: the data-file names of the analysis list begin with it
# --list    the analysis list in FOLDER (default <prefix>_List.xlsx, else <prefix>_List.xls)
# --matrix  the sample type (Silicate, Zircon, Sulfide, Carbonate, ...)
# --is      the internal-standard element, its channel as the raw files name it (Agilent Si29,
#           Qtegra 29Si): contents are normalised to the analysis total with it as normalising element
# --qc      the quality-control reference material measured in the batch (e.g. BCR-2G)
# --script-only  write the UI script (to standard output) and stop: the template to edit
# The programs are those of "$BUILD_DIR" (default build), built by scripts/demo.sh.
set -euo pipefail

usage() { sed -n 7,18p "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
die() { echo "batch: $*" >&2; exit 2; }

[ $# -ge 1 ] || usage
FOLDER=$1; shift
MAKE=Agilent PREFIX="" LIST="" MATRIX=Silicate IS=Si29 QC="" SCRIPT_ONLY=0
while [ $# -gt 0 ]; do
  case "$1" in
    --make) MAKE=${2:?}; shift 2 ;;
    --prefix) PREFIX=${2:?}; shift 2 ;;
    --list) LIST=${2:?}; shift 2 ;;
    --matrix) MATRIX=${2:?}; shift 2 ;;
    --is) IS=${2:?}; shift 2 ;;
    --qc) QC=${2:?}; shift 2 ;;
    --script-only) SCRIPT_ONLY=1; shift ;;
    *) usage ;;
  esac
done

[ -d "$FOLDER" ] || die "$FOLDER is not a folder"
FOLDER=$(cd "$FOLDER" && pwd)
[ -n "$PREFIX" ] || die "give the batch prefix (--prefix): the data-file names of the analysis list begin with it"
if [ -z "$LIST" ]; then
  for l in "${PREFIX}_List.xlsx" "${PREFIX}_List.xls"; do [ -f "$FOLDER/$l" ] && LIST=$l && break; done
  [ -n "$LIST" ] || die "$FOLDER holds no analysis list ${PREFIX}_List.xlsx or ${PREFIX}_List.xls (give it with --list)"
fi
[ -f "$FOLDER/$LIST" ] || die "$FOLDER holds no analysis list $LIST"
for v in "$FOLDER" "$LIST" "$MAKE" "$PREFIX" "$MATRIX" "$IS" "$QC"; do
  case "$v" in *'"'*|*'\'*|*$'\n'*) die "quotes, backslashes and line ends cannot stand in a name or folder: $v" ;; esac
done

# The UI script: the main setting window, the run, the calibration window with
# the internal-standard element as normalising element, saved on closing it.
script() {
  cat <<EOF
menu WelcomeF MainFun > CalRawData
wait PeltrixM
pick PeltrixM.DataForm "$MAKE"
click PeltrixM.LaserEleContent
set PeltrixM.Dir1 "$FOLDER"
pick PeltrixM.File1 "$LIST"
set PeltrixM.prefile "$PREFIX"
pick PeltrixM.SampleType "$MATRIX"
EOF
  [ -z "$QC" ] || echo "set PeltrixM.ICPQCEle \"$QC\""
  cat <<EOF
click PeltrixM.DataCalibration
wait ChooseIntegral
menu ChooseIntegral mainmenu > ShowCaliFigure
wait CaliFigure
check CaliFigure.AYCFData.Checked 1
pick CaliFigure.ElementName "$IS"
click CaliFigure.ChooseNIS
check CaliFigure.ChooseNIS 1
EOF
  echo 'answer Yes "Do you want to save the results? "'
  [ -z "${1:-}" ] || echo "$1"
  echo "close CaliFigure"
}
if [ "$SCRIPT_ONLY" = 1 ]; then script; exit 0; fi

cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BIN="$BUILD_DIR/bin"
[ -x "$BIN/Peltrix" ] || die "$BIN/Peltrix is not built yet: run bash scripts/demo.sh once (it installs, builds and runs the sample batch)"
BUILD=$(cd "$BUILD_DIR" && pwd)
BIN="$BUILD/bin"

# The result folders: those of the program folder's Setting.txt; without one,
# folders inside the build folder, as scripts/demo.sh sets them.
SETTING="$BIN/PersonalizedSetting/Setting.txt"
if [ ! -f "$SETTING" ]; then
  mkdir -p "$BUILD/results/laser" "$BUILD/results/solution"
  printf '%s\r\n%s\r\n' "$BUILD/results/laser" "$BUILD/results/solution" > "$SETTING"
fi
LASER_OUT=$(head -n 1 "$SETTING" | tr -d '\r')
mkdir -p "$LASER_OUT"
export PELTRIX_CONFIG_DIR=${PELTRIX_CONFIG_DIR:-$BUILD/batch-config}
mkdir -p "$PELTRIX_CONFIG_DIR"

# A result of the same batch saved earlier is kept: the new one is saved beside
# it (No to the question whether to replace it). The run is named after the
# year of its first data file, the element-content code EC and the prefix.
FIRST=$(find "$FOLDER" -maxdepth 2 -type f -name "${PREFIX}*" ! -name "${PREFIX}_List.*" | LC_ALL=C sort | head -n 1)
YEAR=$(date -r "${FIRST:-/nonexistent}" +%Y 2>/dev/null || date +%Y)
ANSWER=""
[ ! -e "$LASER_OUT/${YEAR}EC${PREFIX}_DataSummary.xlsx" ] || ANSWER="answer No"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
script "$ANSWER" > "$WORK/batch.ui"
touch "$WORK/start"
echo "batch: running Peltrix ($MAKE, prefix $PREFIX, $MATRIX, $IS as internal standard) on $FOLDER/$LIST"
"$BIN/Peltrix" --script "$WORK/batch.ui"
RESULT=$(find "$LASER_OUT" -maxdepth 1 -name "*EC${PREFIX}_DataSummary*.xlsx" -newer "$WORK/start" | head -n 1)
[ -n "$RESULT" ] || die "Peltrix ended without a result in $LASER_OUT"
echo "batch: the result is $RESULT"
