#!/usr/bin/env bash
# Your own laser batch, unattended: an element-content run of Peltrix on the batch
# folder, driven through its windows by a UI script written here from the options;
# the result workbook is saved in the laser result folder, whose path is printed at
# the end. The batch folder is only read.
#
# usage: bash scripts/batch.sh FOLDER --prefix P [options]
#
#   --prefix P          the batch prefix: the data-file names of the analysis list begin with it
#   --make M            the instrument as the main setting window lists it (default Agilent); a make
#                       but Agilent reads the one raw-file format of RawdataFormat.txt the folder holds
#   --list FILE         the analysis list in FOLDER (default P_List.xlsx, else P_List.xls)
#   --matrix M          the sample matrix (default Silicate)
#   --qc MATERIAL       the quality-control reference material measured in the batch (e.g. BCR-2G)
#   --normalise CH      contents normalised to the analysis total (100 %) with the channel CH as
#                       normalising element (the default, with Si29; Qtegra exports name it 29Si)
#   --is CH             internal standardisation with the channel CH: the contents are scaled to its
#                       known content, from the tables for the reference materials and from
#   --is-content WT       (wt %) for every unknown, or from
#   --is-contents CSV     a file of data-file name and content (wt %) per line (the unknowns it does not
#                         name take --is-content); zircons have 15.3 wt % Si and 48.97 wt % Zr already
#   --bad-readings skip|stop   readings that cannot be used (a file cut short, a value that is no number):
#                              leave them out and go on (default) or stop the run
#   --few-qc go-on|stop        fewer than two QC analyses: go on without the drift correction or stop
#                              the run (default: stop when --qc names a material, go on without --qc)
#   --same-readings go-on|stop       raw files of two analyses that hold identical readings (one file
#                                    copied under another analysis' name): go on, both analyses noted,
#                                    or stop the run (default)
#   --unknown-channels leave-out|stop  channel labels that name no element of the tables ("Qq137"):
#                                    leave those channels out of the run, or stop it (default)
#   --script-only       write the UI script (to standard output) and stop: the template to edit
#   --help              this text
#
# Notices of the run (the drift span, missing reference ratios, files without their closing line, ...)
# never stop it: they are written to standard error and kept beside the result as
# <result>_Notices.txt, with the answers given to its questions. A raw file that is missing or
# holds no readings stops the run, named: take its analysis out of the list or mend the file.
# The programs are those of "$BUILD_DIR" (default build), built by scripts/demo.sh; the run
# uses settings of its own, in English.
set -euo pipefail

usage() { sed -n '7,/^set -euo pipefail/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "batch: $*" >&2; exit 2; }
[ $# -ge 1 ] || { usage >&2; exit 2; }
case "$1" in --help|-h) usage; exit 0 ;; esac

SELF_DIR=$(cd "$(dirname "$0")/.." && pwd)
FOLDER=$1; shift
MAKE=Agilent PREFIX="" LIST="" MATRIX=Silicate QC="" NORMALISE="" IS="" IS_CONTENT="" IS_CONTENTS=""
BAD=skip FEWQC="" SCRIPT_ONLY=0
SAME_READINGS=stop UNKNOWN_CHANNELS=stop
need() { [ $# -ge 2 ] && [ -n "$2" ] || die "$1 needs a value (see bash scripts/batch.sh --help)"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --make) need "$@"; MAKE=$2; shift 2 ;;
    --prefix) need "$@"; PREFIX=$2; shift 2 ;;
    --list) need "$@"; LIST=$2; shift 2 ;;
    --matrix) need "$@"; MATRIX=$2; shift 2 ;;
    --qc) need "$@"; QC=$2; shift 2 ;;
    --normalise|--normalize) need "$@"; NORMALISE=$2; shift 2 ;;
    --is) need "$@"; IS=$2; shift 2 ;;
    --is-content) need "$@"; IS_CONTENT=$2; shift 2 ;;
    --is-contents) need "$@"; IS_CONTENTS=$2; shift 2 ;;
    --bad-readings) need "$@"; BAD=$2; shift 2 ;;
    --few-qc) need "$@"; FEWQC=$2; shift 2 ;;
    --same-readings) need "$@"; SAME_READINGS=$2; shift 2 ;;
    --unknown-channels) need "$@"; UNKNOWN_CHANNELS=$2; shift 2 ;;
    --script-only) SCRIPT_ONLY=1; shift ;;
    --help|-h) usage; exit 0 ;;
    *) die "unknown option $1 (see bash scripts/batch.sh --help)" ;;
  esac
done

case "$BAD" in stop|skip) ;; *) die "--bad-readings is skip or stop, not $BAD" ;; esac
[ -n "$FEWQC" ] || { [ -n "$QC" ] && FEWQC=stop || FEWQC=go-on; }
case "$FEWQC" in stop|go-on) ;; *) die "--few-qc is go-on or stop, not $FEWQC" ;; esac
case "$SAME_READINGS" in stop|go-on) ;; *) die "--same-readings is go-on or stop, not $SAME_READINGS" ;; esac
case "$UNKNOWN_CHANNELS" in stop|leave-out) ;; *) die "--unknown-channels is leave-out or stop, not $UNKNOWN_CHANNELS" ;; esac
[ -z "$NORMALISE" ] || [ -z "$IS" ] || die "--normalise and --is exclude each other: choose the normalisation to the analysis total or the internal standard"
[ -n "$IS" ] || [ -z "$IS_CONTENT$IS_CONTENTS" ] || die "--is-content and --is-contents give the internal standard's content: choose it with --is"
[ -n "$IS" ] || NORMALISE=${NORMALISE:-Si29}
if [ -n "$IS_CONTENT" ]; then
  [[ "$IS_CONTENT" =~ ^[0-9]+([.][0-9]+)?$ ]] && awk -v v="$IS_CONTENT" 'BEGIN { exit !(v > 0 && v <= 100) }' ||
    die "--is-content $IS_CONTENT is no content in wt % (a number above 0, at most 100)"
fi

[ -d "$FOLDER" ] || die "$FOLDER is not a folder"
FOLDER=$(cd "$FOLDER" && pwd)
[ -n "$PREFIX" ] || die "give the batch prefix (--prefix): the data-file names of the analysis list begin with it"
if [ -z "$LIST" ]; then
  for l in "${PREFIX}_List.xlsx" "${PREFIX}_List.xls"; do [ -f "$FOLDER/$l" ] && LIST=$l && break; done
  [ -n "$LIST" ] || die "$FOLDER holds no analysis list ${PREFIX}_List.xlsx or ${PREFIX}_List.xls (give it with --list)"
fi
[ -f "$FOLDER/$LIST" ] || die "$FOLDER holds no analysis list $LIST (--list)"
for v in "$FOLDER" "$LIST" "$MAKE" "$PREFIX" "$MATRIX" "$QC" "$NORMALISE" "$IS"; do
  case "$v" in *'"'*|*'\'*|*$'\n'*) die "quotes, backslashes and line ends cannot stand in a name or folder: $v" ;; esac
done

# The names the main setting window offers (a counted list: the count, then one name a line).
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR=$SELF_DIR/$BUILD_DIR ;; esac
BIN="$BUILD_DIR/bin"
listed() { tail -n +2 "$BIN/CommonParameters/$1" 2>/dev/null | tr -d '\r' | sed '/^$/d'; }
check_listed() {  # option value file
  local names
  names=$(listed "$3")
  # Matched in the shell: a pipe into grep -q can end its writer early, which pipefail counts as a failure.
  [ -z "$names" ] || [[ $'\n'"$names"$'\n' == *$'\n'"$2"$'\n'* ]] ||
    die "$1 $2 is not one the program knows; the names: $(printf '%s\n' "$names" | paste -sd, - | sed 's/,/, /g')"
}
check_listed --make "$MAKE" ICPMSInstrument.txt
check_listed --matrix "$MATRIX" SampleType.txt

# The raw files of the make, as the folder holds them: Thermo X2 reads <name>.csv or
# <name>.fin2 (or one file <prefix>.<ext> for the batch), as the folder has them; the
# other makes but Agilent (<name>.D folders) read the one format of the list found there.
FORMAT="" ALL_IN_ONE=0
if [ "$MAKE" = "Thermo X2" ]; then
  for ext in csv fin2; do
    if compgen -G "$FOLDER/${PREFIX}?*.$ext" >/dev/null; then FORMAT=$ext; break; fi
  done
  if [ -z "$FORMAT" ]; then
    for ext in csv fin2; do [ -f "$FOLDER/$PREFIX.$ext" ] && FORMAT=$ext && ALL_IN_ONE=1 && break; done
  fi
  [ -n "$FORMAT" ] || die "$FOLDER holds no Thermo X2 raw files ${PREFIX}….csv or ${PREFIX}….fin2 (--make Thermo X2)"
elif [ "$MAKE" != "Agilent" ]; then
  # Another make with a file <name>.<ext> per analysis: the one format of the list that the folder
  # holds (a laboratory's own make has no format of its own in the program).
  found=()
  while IFS= read -r ext; do
    compgen -G "$FOLDER/${PREFIX}?*.$ext" >/dev/null && found+=("$ext")
  done < <(listed RawdataFormat.txt)
  [ ${#found[@]} -eq 1 ] && FORMAT=${found[0]}
fi

# The internal standard's contents of the unknowns, by data-file name.
CONTENT_LINES=()
if [ -n "$IS_CONTENTS" ]; then
  [ -f "$IS_CONTENTS" ] || die "--is-contents $IS_CONTENTS: no such file"
  n=0
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    line=${line%$'\r'}
    [ -n "${line//[ ,;$'\t']/}" ] || continue
    IFS=',;'$'\t' read -r name value rest <<<"$line"
    name=$(echo "$name" | sed 's/^ *"\{0,1\}//; s/"\{0,1\} *$//') value=${value// /}
    if ! [[ "$value" =~ ^[0-9]+([.][0-9]+)?$ ]] || ! awk -v v="$value" 'BEGIN { exit !(v > 0 && v <= 100) }'; then
      [ "$n" = 1 ] && continue  # a header line
      die "--is-contents $IS_CONTENTS, line $n: \"$value\" is no content in wt % (a number above 0, at most 100)"
    fi
    case "$name" in ''|*'"'*|*'\'*) die "--is-contents $IS_CONTENTS, line $n: \"$name\" is no data-file name" ;; esac
    CONTENT_LINES+=("$n"$'\t'"$name"$'\t'"$value")
  done <"$IS_CONTENTS"
  [ ${#CONTENT_LINES[@]} -gt 0 ] || die "--is-contents $IS_CONTENTS holds no data-file name with a content"
fi

# The UI script, each line with what it stands for: an option of the command line or
# a step of the run, named in place of the script's line when a line fails.
SCRIPT_LINES=() SCRIPT_ROLES=()
emit() { SCRIPT_LINES+=("$1"); SCRIPT_ROLES+=("${2:-}"); }
answer_of() { [ "$1" = "$2" ] && echo Yes || echo No; }
build_script() {
  emit "# The laser element-content run of $FOLDER/$LIST, written by scripts/batch.sh."
  emit "# Notices pass (written to standard error); each question takes the answer the options give."
  emit "notices pass"
  emit "default No \"No data was found for analysis of \"" "a raw file without readings (the run cannot go on without it)"
  emit "default $(answer_of "$BAD" skip) \"cannot be used as they stand\"" "--bad-readings $BAD"
  emit "default $(answer_of "$FEWQC" stop) \"The number of QC for element analysis is less than 2!\"" "--few-qc $FEWQC"
  emit "default $(answer_of "$SAME_READINGS" go-on) \"hold identical readings\"" "--same-readings $SAME_READINGS"
  emit "default $(answer_of "$UNKNOWN_CHANNELS" leave-out) \"that the program cannot read as an element symbol\"" "--unknown-channels $UNKNOWN_CHANNELS"
  emit "default No \"exists already, and this calculation neither opened nor saved it\"" "the result of an earlier run (kept; the new one is saved beside it)"
  emit "menu WelcomeF MainFun > CalRawData" "the start of the run"
  emit "wait PeltrixM" "the start of the run"
  emit "pick PeltrixM.DataForm \"$MAKE\"" "--make $MAKE"
  emit "click PeltrixM.LaserEleContent" "the element-content run"
  emit "set PeltrixM.Dir1 \"$FOLDER\"" "the folder $FOLDER"
  emit "pick PeltrixM.File1 \"$LIST\"" "--list $LIST"
  emit "set PeltrixM.prefile \"$PREFIX\"" "--prefix $PREFIX"
  emit "pick PeltrixM.SampleType \"$MATRIX\"" "--matrix $MATRIX"
  [ -z "$QC" ] || emit "set PeltrixM.ICPQCEle \"$QC\"" "--qc $QC"
  emit "click PeltrixM.DataCalibration" "the run of $FOLDER/$LIST (make $MAKE, prefix $PREFIX)"
  emit "wait ChooseIntegral" "the run of $FOLDER/$LIST (make $MAKE, prefix $PREFIX)"
  emit "menu ChooseIntegral mainmenu > ShowCaliFigure" "the calibration"
  emit "wait CaliFigure" "the calibration"
  if [ -n "$IS" ]; then
    emit "# Internal standardisation: the reference materials' contents from the tables, the unknowns' typed."
    emit "pick CaliFigure.ElementName \"$IS\"" "--is $IS (a channel of the run)"
    emit "click CaliFigure.ChooseNIS" "--is $IS"
    emit "check CaliFigure.ChooseNIS 1" "--is $IS"
    local entry
    for entry in "${CONTENT_LINES[@]}"; do
      IFS=$'\t' read -r n name value <<<"$entry"
      emit "cell \"Information!H@$name\" $value" "--is-contents $IS_CONTENTS, line $n ($name)"
    done
    [ -z "$IS_CONTENT" ] || emit "cell Information!H@* $IS_CONTENT" "--is-content $IS_CONTENT"
    emit "default No \"Do you want to change the CONTENTS of Internal Standard Element?\"" "--is $IS"
    emit "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData" "--is $IS"
    emit "check CaliFigure.ESISData.Checked 1" "--is $IS, internal standardisation (it needs the internal standard's content of every analysis: give the unknowns' with --is-content or --is-contents)"
  else
    emit "# Normalisation to the analysis total with the normalising element."
    emit "check CaliFigure.AYCFData.Checked 1" "--normalise $NORMALISE"
    emit "pick CaliFigure.ElementName \"$NORMALISE\"" "--normalise $NORMALISE (a channel of the run)"
    emit "click CaliFigure.ChooseNIS" "--normalise $NORMALISE"
    emit "check CaliFigure.ChooseNIS 1" "--normalise $NORMALISE"
  fi
  emit "answer Yes \"Do you want to save the results? \"" "saving the result"
  emit "close CaliFigure" "saving the result"
}
build_script
if [ "$SCRIPT_ONLY" = 1 ]; then printf '%s\n' "${SCRIPT_LINES[@]}"; exit 0; fi

[ -x "$BIN/Peltrix" ] || die "$BIN/Peltrix is not built yet: run bash scripts/demo.sh once (it installs, builds and runs the sample batch)"

# The result folders: those of the program folder's Setting.txt; without one,
# folders inside the build folder, as scripts/demo.sh sets them.
SETTING="$BIN/PersonalizedSetting/Setting.txt"
if [ ! -f "$SETTING" ]; then
  mkdir -p "$BUILD_DIR/results/laser" "$BUILD_DIR/results/solution"
  printf '%s\r\n%s\r\n' "$BUILD_DIR/results/laser" "$BUILD_DIR/results/solution" > "$SETTING"
fi
LASER_OUT=$(head -n 1 "$SETTING" | tr -d '\r')
mkdir -p "$LASER_OUT"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Settings of the run's own: the English interface and the raw-data format found above.
export PELTRIX_CONFIG_DIR="$WORK/settings"
mkdir -p "$PELTRIX_CONFIG_DIR/VetraApp"
{
  echo "[Startup]"
  echo "CEV=English"
  [ -z "$FORMAT" ] || echo "RawDataFormO=$FORMAT"
  [ -z "$FORMAT" ] || echo "AllInOneS=$ALL_IN_ONE"
} > "$PELTRIX_CONFIG_DIR/VetraApp/settings.ini"
printf '%s\n' "${SCRIPT_LINES[@]}" > "$WORK/batch.ui"

# The run's standard error, as it comes: a failing line of the script is told by the
# option or step it stands for.
explain() {
  local line at="Peltrix: $WORK/batch.ui:" n k written why
  while IFS= read -r line; do
    if [[ "$line" == "$at"[0-9]* ]]; then
      # "<n>: <the line as written>: <why>": the option or step of line n and the why.
      n=${line#"$at"}
      n=${n%%:*}
      written=${SCRIPT_LINES[$((n - 1))]:-}
      why=${line#"$at$n: "}
      why=${why#"$written: "}
      # A check that does not hold says no more than what it checks.
      [[ "$written" != check\ * ]] || why="not applied"
      line="batch: ${SCRIPT_ROLES[$((n - 1))]:-the run}: $why"
    elif [[ "$line" == "Peltrix: $WORK/batch.ui: "* ]]; then
      line="batch: the run ended early: ${line#"Peltrix: $WORK/batch.ui: "}"
    fi
    # Another line of the script named in a message: the option or step it stands for.
    for ((k = ${#SCRIPT_LINES[@]}; k >= 1; k--)); do
      [[ "$line" != *"$WORK/batch.ui:$k"* ]] || line=${line//"$WORK/batch.ui:$k"/"the step for ${SCRIPT_ROLES[$((k - 1))]:-the run}"}
    done
    echo "$line"
  done
}

what="normalised to the analysis total with $NORMALISE"
[ -z "$IS" ] || what="$IS as internal standard"
echo "batch: running Peltrix ($MAKE, prefix $PREFIX, $MATRIX, $what${QC:+, QC $QC}) on $FOLDER/$LIST"
code=0
{ "$BIN/Peltrix" --script "$WORK/batch.ui" 2>&1 1>&3 3>&- | explain | tee "$WORK/notices.txt" >&2; } 3>"$WORK/said.txt" || code=$?
cat "$WORK/said.txt"
# The result is the file Peltrix says it saved: a run of the same batch started at the
# same time saves under a name of its own, which only its own words tell.
RESULT=$(sed -n 's/^The results were saved as //p' "$WORK/said.txt" | tail -n 1)
if [ "$code" != 0 ] || [ -z "$RESULT" ] || [ ! -f "$RESULT" ]; then
  [ "$code" = 0 ] && die "Peltrix ended without a result in $LASER_OUT"
  if [ -n "$QC" ] && grep -q "^answered Yes: The number of QC for element analysis is less than 2" "$WORK/notices.txt"; then
    names=$(awk -F, 'NR > 1 && $2 == "Laser" && $5 != "" { print $5 }' "$BIN/CommonParameters/InternationalMaterials_RCV.csv" |
      paste -sd, - | sed 's/,/, /g')
    die "--qc $QC: fewer than two analyses of the batch are $QC (its name as the analysis list gives it; the reference materials the program knows: $names); --few-qc go-on runs on without the drift correction"
  fi
  die "the run stopped (Peltrix exit code $code, the reason above); no result was saved"
fi
echo "batch: the result is $RESULT"
if [ -s "$WORK/notices.txt" ]; then
  cp "$WORK/notices.txt" "${RESULT%.xlsx}_Notices.txt"
  echo "batch: its notices are in ${RESULT%.xlsx}_Notices.txt"
fi
