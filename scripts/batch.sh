#!/usr/bin/env bash
# Your own batch, unattended: a run of Peltrix on the batch folder of the run type
# chosen (element contents, U-Pb ages, isotope ratios of one system, or a solution
# run), driven through its windows by a UI script written here from the options;
# the result workbook is saved in the laser (or solution) result folder, whose
# path is printed at the end. The batch folder is only read.
#
# usage: bash scripts/batch.sh FOLDER --prefix P [options]
#        bash scripts/batch.sh FOLDER --run solution --file EXPORT [options]
#
#   --run TYPE          the run type of the main setting window: elements ("TRA Element Content",
#                       the default), upb ("U-Pb Age / Ele. Cont."), ratio ("TRA Isotope Ratio", with
#                       --system) or solution ("Solution Anal.", with --file)
#   --prefix P          the batch prefix: the data-file names of the analysis list begin with it
#   --make M            the instrument as the main setting window lists it. Laser runs: default Agilent;
#                       a make but Agilent reads the one raw-file format of RawdataFormat.txt the folder
#                       holds. Solution runs: default the make whose layout the export has (each make
#                       writes its own), which a make given must be
#   --list FILE         the analysis list in FOLDER (default P_List.xlsx, else P_List.xls)
#   --matrix M          the sample matrix (default Silicate; U-Pb runs: Zircon)
#   --qc MATERIAL       the quality-control reference material of element contents (e.g. BCR-2G)
#   --normalise CH      contents normalised to the analysis total (100 %) with the channel CH as
#                       normalising element (the default of element runs, with the run's Si29, else its one
#                       Si channel; with --matrix Carbonate its Ca43, else its one Ca channel). U-Pb runs have
#                       no default: without --normalise or --is their contents stay empty where the run measures
#                       none of the matrix's majors (a zircon's Si, Zr), and say why. A total over some of the
#                       majors reads high by the others' share, which the contents' heading names
#   --is CH             internal standardisation with the channel CH: the contents are scaled to its
#                       known content, from the tables for the reference materials and from
#   --is-content WT       (wt %) for every unknown, or from
#   --is-contents CSV     a file of data-file name and content (wt %) per line (the unknowns it does not
#                         name take --is-content); zircons have 15.3 wt % Si and 48.97 wt % Zr already
#                         (in U-Pb runs the zircon standards too)
#                       (a channel is given by element and mass in either order, Ca43 or 43Ca, whatever
#                       form the raw files label it in; ICP-MS/MS channels "Ca43 -> 43" by their isotope,
#                       Ca43, or whole)
#   --system EL         ratio runs: the isotope system, Hf, Sr, Nd, Pb, Li or Os
#   --isotope-qc MATERIAL  U-Pb and ratio runs: the isotope standard the ratios are calibrated on
#                       (default 91500 for U-Pb and Hf, NIST SRM 987 Sr, JNdi-1 Nd, NIST SRM 981 Pb,
#                       L-SVEC Li, DROsS Os); one the batch lacks (but in a Sr, Nd or Os run, which
#                       then corrects each analysis by its own mass bias), or one without its line of
#                       the run's system in the isotope reference table (CommonParameters/
#                       PbIsotopeRatios.csv, ...), stops the run before anything is saved (exit code 2),
#                       naming what it needs.
#                       none: a batch without an isotope standard (an unknowns' session) goes on, as the
#                       desktop does when the analyst answers Yes to the missing standard: its ratios (and
#                       ages) are not calibrated against one, and every ratio and age heading of the result
#                       says "not calibrated (as measured)". A batch that holds an isotope standard of the
#                       run is calibrated on it: none refuses it (exit code 2)
#   --common-pb CSV     U-Pb runs: the analyses corrected for common Pb by 204Pb, a line each of
#                       data-file name and the age (Ma) of the Stacey-Kramers lead it is corrected with
#   --file EXPORT       solution runs: the export of the instrument software in FOLDER (*.xls, *.xlsx,
#                       *.txt); its first five characters are the batch prefix
#   --internal-standard In|Rh  solution runs: the internal standard element (default In)
#   --oxide-correction yes|no  solution runs: subtract oxide and hydroxide interferences: every
#                       element of CommonParameters/OxideInterferenceCorrection.csv reported
#                       oxide-corrected ("OxideCorCon"), by the coefficients of that table and the
#                       laboratory's mixed standards (PersonalizedSetting/MixedMultiEleSTD.txt) in the
#                       export. Default: yes where the export allows it (an Agilent export with count
#                       rates and those standards), else no. An export asked for it (yes) that cannot
#                       take it is saved without the correction, which the run says
#   --bad-readings skip|stop   readings that cannot be used (a file cut short, a value that is no number):
#                              leave them out and go on (default) or stop the run
#   --missing-file stop|skip   a raw file of the list that is missing or holds no readings: stop the run,
#                              naming it (default), or go on without that analysis (named in the notices
#                              and marked in "Report")
#   --few-qc go-on|stop        fewer than two QC analyses: go on without the drift correction or stop
#                              the run (default: stop when --qc names a material, go on without --qc)
#   --drift on|off|CH,CH…      element runs (U-Pb runs with --normalise or --is): the drift correction
#                              of the element contents against the QC analyses, as the calibration
#                              window's "Time-drift correction" sets it: on (default: every element but
#                              those whose QC values cannot tell a drift, which the run names), off for
#                              every element, or on for the channels named alone (written as --normalise
#                              takes them, e.g. Fe57,Ni60 or 57Fe,60Ni)
#   --same-readings go-on|stop       raw files of two analyses that hold identical readings (one file
#                                    copied under another analysis' name): go on, both analyses noted,
#                                    or stop the run (default)
#   --unknown-channels leave-out|stop  channel labels that name no element of the tables ("Qq137"):
#                                    leave those channels out of the run, or stop it (default)
#   --script-only       write the UI script (to standard output) and stop: the template to edit
#   --help              this text
#
# Notices of the run (QC analyses that span a short part of the session, missing reference ratios, files
# without their closing line, ...) never stop it: they are written to standard error and kept beside
# the result as <result>_Notices.txt, with the answers given to its questions. The run's notes that
# ask nothing (the analyses outside the QC analyses, which take the drift factor of the nearest QC
# analysis; QC values too noisy to use) are kept there too, as "note:" lines, and in the notes of
# "Report". A batch that does not fit the
# run type (an element-content run of a batch without a reference material of element contents,
# such as a zircon session; an isotope system whose channels its raw files do not measure, refused
# before the run with the channels the system needs) is refused: no result is kept, and the exit
# code is 2. The first line names the isotope standard where the batch holds it (by
# peltrix-batch-list beside the programs); a Sr, Nd or Os batch without it runs on its own mass bias.
# The programs are those of "$BUILD_DIR" (default build), built by scripts/demo.sh; the run
# uses settings of its own, in English.
set -euo pipefail

usage() { sed -n '8,/^set -euo pipefail/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "batch: $*" >&2; exit 2; }
[ $# -ge 1 ] || { usage >&2; exit 2; }
case "$1" in --help|-h) usage; exit 0 ;; esac

# The absolute path of the folder $1 (as cd and pwd give it) into DIR. In the shell itself, as the
# script's other steps of its own: each process the script starts costs more than the rest of its work.
absolute() {
  local here=$PWD
  CDPATH='' cd -- "$1" || return 1
  DIR=$PWD
  cd -- "$here"
}
case "$0" in */*) DIR=${0%/*} ;; *) DIR=. ;; esac
absolute "${DIR:-/}/.."
SELF_DIR=$DIR
FOLDER=$1; shift
MAKE="" PREFIX="" LIST="" MATRIX="" QC="" NORMALISE="" IS="" IS_CONTENT="" IS_CONTENTS=""
BAD=skip FEWQC="" DRIFT="" SCRIPT_ONLY=0
# The run type and its choices.
RUN=elements SYSTEM="" ISOQC="" COMMON_PB="" EXPORT="" INSTD=In OXIDE=""
MISSING=stop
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
    --drift) need "$@"; DRIFT=$2; shift 2 ;;
    # The run type and its choices.
    --run) need "$@"; RUN=$2; shift 2 ;;
    --system) need "$@"; SYSTEM=$2; shift 2 ;;
    --isotope-qc) need "$@"; ISOQC=$2; shift 2 ;;
    --common-pb) need "$@"; COMMON_PB=$2; shift 2 ;;
    --file) need "$@"; EXPORT=$2; shift 2 ;;
    --internal-standard) need "$@"; INSTD=$2; shift 2 ;;
    --oxide-correction) need "$@"; OXIDE=$2; shift 2 ;;
    # A raw file missing or without readings.
    --missing-file) need "$@"; MISSING=$2; shift 2 ;;
    --same-readings) need "$@"; SAME_READINGS=$2; shift 2 ;;
    --unknown-channels) need "$@"; UNKNOWN_CHANNELS=$2; shift 2 ;;
    --script-only) SCRIPT_ONLY=1; shift ;;
    --help|-h) usage; exit 0 ;;
    *) die "unknown option $1 (see bash scripts/batch.sh --help)" ;;
  esac
done

# The run type: what it takes, and the options that belong to another.
case "$RUN" in elements|upb|ratio|solution) ;; *) die "--run is elements, upb, ratio or solution, not $RUN" ;; esac
only() {  # the option's value, the option, the run types it belongs to
  [ -z "$1" ] || [[ " $3 " == *" $RUN "* ]] || die "$2: for a run of the type $3 only, not for --run $RUN"
}
only "$NORMALISE$IS$IS_CONTENT$IS_CONTENTS" "--normalise, --is, --is-content and --is-contents" "elements upb"
only "$DRIFT" --drift "elements upb"
[ "$RUN" != upb ] || [ -z "$DRIFT" ] || [ -n "$NORMALISE$IS" ] ||
  die "--drift: a U-Pb run's element contents (whose drift it sets) need their basis: give --normalise or --is"
DRIFT=${DRIFT:-on}
only "$SYSTEM" --system ratio
only "$ISOQC" --isotope-qc "upb ratio"
only "$COMMON_PB" --common-pb upb
only "$EXPORT" --file solution
[ "$RUN" = solution ] || { [ "$INSTD" = In ] && [ -z "$OXIDE" ]; } || die "--internal-standard and --oxide-correction: for a run of the type solution only, not for --run $RUN"
if [ "$RUN" = solution ]; then
  [ -z "$PREFIX$LIST$QC$MATRIX" ] || die "a solution run takes its prefix from the export's name (--file): --prefix, --list, --matrix and --qc belong to laser runs"
  [ "$MISSING" = stop ] || die "--missing-file belongs to laser runs (a solution run reads one export)"
  [ -n "$EXPORT" ] || die "give the export of the solution run (--file), a file of the folder"
  case "$INSTD" in In|Rh) ;; *) die "--internal-standard is In or Rh, not $INSTD" ;; esac
  case "$OXIDE" in yes|no|"") ;; *) die "--oxide-correction is yes or no, not $OXIDE" ;; esac
fi
if [ "$RUN" = ratio ]; then
  case "$SYSTEM" in
    Hf|Sr|Nd|Pb|Li|Os) ;;
    "") die "give the isotope system of the ratio run (--system Hf, Sr, Nd, Pb, Li or Os)" ;;
    *) die "--system is Hf, Sr, Nd, Pb, Li or Os, not $SYSTEM" ;;
  esac
fi
# The isotope standard of each system, as the analysis list names it; with --isotope-qc none the run's
# own, whose absence the run is told to go on without.
ISOQC_NONE=0
if [ "$ISOQC" = none ]; then ISOQC_NONE=1 ISOQC=""; fi
if [ -z "$ISOQC" ]; then
  case "$RUN:$SYSTEM" in
    upb:|ratio:Hf) ISOQC=91500 ;;
    ratio:Sr) ISOQC="NIST SRM 987" ;;
    ratio:Nd) ISOQC=JNdi-1 ;;
    ratio:Pb) ISOQC="NIST SRM 981" ;;
    ratio:Li) ISOQC=L-SVEC ;;
    ratio:Os) ISOQC=DROsS ;;
  esac
fi
case "$MISSING" in stop|skip) ;; *) die "--missing-file is stop or skip, not $MISSING" ;; esac
[ "$RUN" != upb ] || MATRIX=${MATRIX:-Zircon}
[ "$RUN" = solution ] || MATRIX=${MATRIX:-Silicate}

case "$BAD" in stop|skip) ;; *) die "--bad-readings is skip or stop, not $BAD" ;; esac
[ -n "$FEWQC" ] || { [ -n "$QC" ] && FEWQC=stop || FEWQC=go-on; }
case "$FEWQC" in stop|go-on) ;; *) die "--few-qc is go-on or stop, not $FEWQC" ;; esac
case "$SAME_READINGS" in stop|go-on) ;; *) die "--same-readings is go-on or stop, not $SAME_READINGS" ;; esac
case "$UNKNOWN_CHANNELS" in stop|leave-out) ;; *) die "--unknown-channels is leave-out or stop, not $UNKNOWN_CHANNELS" ;; esac
[ -z "$NORMALISE" ] || [ -z "$IS" ] || die "--normalise and --is exclude each other: choose the normalisation to the analysis total or the internal standard"
[ -n "$IS" ] || [ -z "$IS_CONTENT$IS_CONTENTS" ] || die "--is-content and --is-contents give the internal standard's content: choose it with --is"
if [ -n "$IS_CONTENT" ]; then
  [[ "$IS_CONTENT" =~ ^[0-9]+([.][0-9]+)?$ ]] && awk -v v="$IS_CONTENT" 'BEGIN { exit !(v > 0 && v <= 100) }' ||
    die "--is-content $IS_CONTENT is no content in wt % (a number above 0, at most 100)"
fi

[ -d "$FOLDER" ] || die "$FOLDER is not a folder"
absolute "$FOLDER"
FOLDER=$DIR
if [ "$RUN" = solution ]; then
  [ -f "$FOLDER/$EXPORT" ] || die "$FOLDER holds no export $EXPORT (--file)"
  case "$EXPORT" in */*) die "--file $EXPORT: the name of a file of the folder, without a folder" ;; esac
else
  [ -n "$PREFIX" ] || die "give the batch prefix (--prefix): the data-file names of the analysis list begin with it"
  if [ -z "$LIST" ]; then
    for l in "${PREFIX}_List.xlsx" "${PREFIX}_List.xls"; do [ -f "$FOLDER/$l" ] && LIST=$l && break; done
    [ -n "$LIST" ] || die "$FOLDER holds no analysis list ${PREFIX}_List.xlsx or ${PREFIX}_List.xls (give it with --list)"
  fi
  [ -f "$FOLDER/$LIST" ] || die "$FOLDER holds no analysis list $LIST (--list)"
fi
for v in "$FOLDER" "$LIST" "$MAKE" "$PREFIX" "$MATRIX" "$QC" "$NORMALISE" "$IS" "$ISOQC" "$EXPORT"; do
  case "$v" in *'"'*|*'\'*|*$'\n'*) die "quotes, backslashes and line ends cannot stand in a name or folder: $v" ;; esac
done

# The names the main setting window offers (a counted list: the count, then one name a line).
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR=$SELF_DIR/$BUILD_DIR ;; esac
BIN="$BUILD_DIR/bin"
listed() {  # into LISTED: the names of the list, carriage returns and empty lines left out
  local line n=0
  LISTED=()
  [ -r "$BIN/CommonParameters/$1" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    line=${line//$'\r'/}
    [ "$n" = 1 ] || [ -z "$line" ] || LISTED+=("$line")
  done <"$BIN/CommonParameters/$1"
}
check_listed() {  # option value file
  local name
  listed "$3"
  [ ${#LISTED[@]} -gt 0 ] || return 0
  for name in "${LISTED[@]}"; do [ "$name" != "$2" ] || return 0; done
  die "$1 $2 is not one the program knows; the names: $(printf '%s\n' "${LISTED[@]}" | paste -sd, - | sed 's/,/, /g')"
}
[ -z "$MAKE" ] || check_listed --make "$MAKE" ICPMSInstrument.txt
# The make of a solution run: the one whose layout its export has (each make writes its own),
# which a make given must be.
if [ "$RUN" = solution ]; then
  [ -x "$BIN/peltrix-export-make" ] || die "$BIN/peltrix-export-make is not built yet: run bash scripts/demo.sh once (it installs, builds and runs the sample batch)"
  found=0
  readers=$("$BIN/peltrix-export-make" "$FOLDER/$EXPORT" 2>&1) || found=$?
  [ "$found" != 2 ] || die "${readers#peltrix-export-make: }"
  READERS=()
  [ "$found" != 0 ] || mapfile -t READERS <<<"$readers"
  names=$(printf '%s\n' "${READERS[@]}" | paste -sd, - | sed 's/,\([^,]*\)$/ or \1/; s/,/, /g')
  solution_makes="Agilent, Thermo X Series II, Varian, Optimass, Elan or POEMS3"
  if [ -z "$MAKE" ]; then
    [ ${#READERS[@]} -gt 0 ] || die "$FOLDER/$EXPORT has the layout of no solution export the program reads (those of $solution_makes): give its instrument with --make"
    MAKE=${READERS[0]}
  elif [ ${#READERS[@]} -gt 0 ]; then
    reads=0
    for name in "${READERS[@]}"; do [ "$name" != "$MAKE" ] || reads=1; done
    [ "$reads" = 1 ] || die "--make $MAKE cannot read $EXPORT: it has the layout of an export of $names (--make \"${READERS[0]}\", or leave --make out)"
  else
    case "$MAKE" in Agilent|"Thermo X Series II"|Varian|Optimass|Elan|POEMS3) ;;
      *) die "--make $MAKE has no solution export of its own: a solution run reads the exports of $solution_makes" ;;
    esac
  fi
  # The oxide correction not asked for: where the export allows it.
  if [ -z "$OXIDE" ]; then
    allows=$("$BIN/peltrix-export-make" --oxide-correction "$MAKE" "$FOLDER/$EXPORT" 2>/dev/null) || allows=""
    [ "$allows" = yes ] && OXIDE=yes || OXIDE=no
  fi
fi
# A laser run without --make reads Agilent's exports (<name>.D folders); a folder of another
# make's raw files is told to name its make.
if [ "$RUN" != solution ] && [ -z "$MAKE" ] && ! compgen -G "$FOLDER/${PREFIX}*.D" >/dev/null; then
  listed ICPMSInstrument.txt
  found=$(compgen -G "$FOLDER/${PREFIX}?*.*" | grep -v -i -e '_List\.[^/]*$' | sort | sed -n 1p || true)
  die "$FOLDER holds no Agilent raw files (${PREFIX}….D folders, which a run without --make reads)${found:+ but ${found##*/}}: give the instrument make of its raw files with --make (one of $(printf '%s\n' "${LISTED[@]}" | paste -sd, - | sed 's/,/, /g'))"
fi
MAKE=${MAKE:-Agilent}
[ "$RUN" = solution ] || check_listed --matrix "$MATRIX" SampleType.txt

# The raw files of the make, as the folder holds them: Thermo X2 reads <name>.csv or
# <name>.fin2 (.FIN2 as Thermo writes it, the extension in any case; or one file <prefix>.<ext>
# for the batch), as the folder has them; the other makes but Agilent (<name>.D folders) read
# the one format of the list found there.
anycase() {  # into GLOB: the extension $1 as a pattern of either case ("fin2": "[fF][iI][nN]2")
  local k c
  GLOB=""
  for ((k = 0; k < ${#1}; k++)); do
    c=${1:k:1}
    if [[ "$c" == [a-zA-Z] ]]; then GLOB+="[${c,,}${c^^}]"; else GLOB+=$c; fi
  done
}
FORMAT="" ALL_IN_ONE=0
if [ "$RUN" = solution ]; then
  :
elif [ "$MAKE" = "Thermo X2" ]; then
  for ext in csv fin2; do
    anycase "$ext"
    if compgen -G "$FOLDER/${PREFIX}?*.$GLOB" >/dev/null; then
      FORMAT=$ext
      break
    fi
  done
  if [ -z "$FORMAT" ]; then
    for ext in csv fin2; do
      anycase "$ext"
      compgen -G "$FOLDER/$PREFIX.$GLOB" >/dev/null || continue
      FORMAT=$ext ALL_IN_ONE=1
      break
    done
  fi
  [ -n "$FORMAT" ] || die "$FOLDER holds no Thermo X2 raw files ${PREFIX}….csv or ${PREFIX}….fin2 (--make Thermo X2)"
elif [ "$MAKE" != "Agilent" ]; then
  # Another make with a file <name>.<ext> per analysis: the one format of the list that the folder
  # holds (a laboratory's own make has no format of its own in the program).
  found=()
  listed RawdataFormat.txt
  for ext in "${LISTED[@]}"; do
    anycase "$ext"
    compgen -G "$FOLDER/${PREFIX}?*.$GLOB" >/dev/null && found+=("$ext")
  done
  [ ${#found[@]} -eq 1 ] && FORMAT=${found[0]}
fi

# The functions below answer in a variable, not on their output: each $(...) starts a shell of its
# own, which on some machines costs more than the rest of the script's work before the run.
trimmed() {  # into TRIMMED: $1 without the leading and trailing characters of the set $2
  TRIMMED=${1#"${1%%[!$2]*}"}
  TRIMMED=${TRIMMED%"${TRIMMED##*[!$2]}"}
}
# A file of data-file names, each with a number (comma, semicolon or tab between them; a first line that
# holds no such number is a header): prints "line<TAB>name<TAB>number" per line, or dies naming the line.
# $1 the option, $2 the file, $3 the awk test of the number v, $4 what a number must be, $5 what it is.
named_values() {
  local option=$1 file=$2 test=$3 must=$4 what=$5 n=0 line name value rest found=0
  [ -f "$file" ] || die "$option $file: no such file"
  # Names and values as UTF-8 text (the script the route writes is): without a control character (a zero
  # byte among them, which the shell's reading drops) and in no other encoding.
  ! LC_ALL=C tr -d '\t\r\n' <"$file" | LC_ALL=C grep -qa '[[:cntrl:]]' ||
    die "$option $file holds a control character: it is no text of names and values"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || die "$option $file is no UTF-8 text: please save it as UTF-8"
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    line=${line%$'\r'}
    [ -n "${line//[ ,;$'\t']/}" ] || continue
    IFS=',;'$'\t' read -r name value rest <<<"$line"
    # The name without the spaces around it, and then one quote at each end.
    trimmed "$name" ' '
    name=${TRIMMED#\"} value=${value// /}
    name=${name%\"}
    if ! [[ "$value" =~ ^[0-9]+([.][0-9]+)?$ ]] || ! awk -v v="$value" "BEGIN { exit !($test) }"; then
      [ "$n" = 1 ] && continue  # a header line
      die "$option $file, line $n: \"$value\" is no $must"
    fi
    case "$name" in ''|*'"'*|*'\'*) die "$option $file, line $n: \"$name\" is no data-file name" ;; esac
    printf '%s\t%s\t%s\n' "$n" "$name" "$value"
    found=1
  done <"$file"
  [ "$found" = 1 ] || die "$option $file holds no data-file name with $what"
}

# The internal standard's contents of the unknowns, by data-file name.
CONTENT_LINES=()
if [ -n "$IS_CONTENTS" ]; then
  named=$(named_values --is-contents "$IS_CONTENTS" 'v > 0 && v <= 100' \
    'content in wt % (a number above 0, at most 100)' 'a content') || exit 2
  mapfile -t CONTENT_LINES <<<"$named"
fi

# U-Pb runs: the analyses corrected for common Pb, each with the age of its common lead.
COMMON_LINES=()
if [ -n "$COMMON_PB" ]; then
  named=$(named_values --common-pb "$COMMON_PB" 'v >= 0 && v <= 4570' 'age in Ma (0 to 4570)' 'an age') || exit 2
  mapfile -t COMMON_LINES <<<"$named"
fi

# The channel of the run that an isotope names, in whatever form the option gives it and the raw
# files label it: Si29, 29Si, "Si 29", Si(29) and "Si29 -> 29" name one channel, which the run
# calls as the raw files do (29Si in Qtegra and Thermo exports, Si29 in Agilent's). An ICP-MS/MS
# channel ("Ca43 -> 43") is the run's channel of that isotope (Ca43) where the raw files measure
# it on one channel; where on two ("Lu175 -> 175", "Lu175 -> 257") the run names each whole.
# The labels are those of the first raw file of the batch; a value the files do not hold stays as
# given, and the run refuses it naming its channels.
isotope_key() {  # into KEY: the isotope a label names, as "El Mass" (empty when it names none)
  trimmed "${1%%->*}" ' "'
  local t=$TRIMMED
  KEY=""
  if [[ "$t" =~ ^([A-Z][a-z]?)\ *\(?\ *([0-9]{1,3})\ *\)?$ ]]; then
    KEY="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
  elif [[ "$t" =~ ^([0-9]{1,3})\ *([A-Z][a-z]?)$ ]]; then
    KEY="${BASH_REMATCH[2]} ${BASH_REMATCH[1]}"
  fi
}
RAW_LABELS=""  # the first raw file's channel labels: "El Mass<TAB>label<TAB>isotope part" a line
raw_labels() {
  local file="" pattern path lists=0 IFS=""
  if [ "$MAKE" = Agilent ]; then
    pattern="$FOLDER/${PREFIX}*.D/*.csv"
  elif [ -n "$FORMAT" ]; then
    anycase "$FORMAT"
    pattern="$FOLDER/${PREFIX}*.$GLOB"
  else
    pattern="$FOLDER/${PREFIX}*.*" lists=1
  fi
  # The first file the pattern names, as compgen -G lists them (the analysis list left out): the
  # pattern expanded whole (IFS empty), without a shell of its own.
  for path in $pattern; do
    [ -e "$path" ] || continue  # the pattern itself, where it names nothing
    [ "$lists" = 0 ] || [[ "${path##*/}" != *_[Ll][Ii][Ss][Tt].* ]] || continue
    file=$path
    break
  done
  [ -n "$file" ] || return 0
  RAW_LABELS=$(LC_ALL=C awk -F'[,;\t]' 'FNR > 60 { exit } {
    for (i = 1; i <= NF; i++) {
      f = $i; gsub(/\r/, "", f); gsub(/^[ "]+|[ "]+$/, "", f)
      iso = f; sub(/ *->.*$/, "", iso)
      key = ""
      if (iso ~ /^[A-Z][a-z]? *\(? *[0-9][0-9]?[0-9]? *\)?$/) {
        el = iso; sub(/[ (0-9].*$/, "", el); m = iso; gsub(/[^0-9]/, "", m); key = el " " m
      } else if (iso ~ /^[0-9][0-9]?[0-9]? *[A-Z][a-z]?$/) {
        m = iso; sub(/[^0-9].*$/, "", m); el = iso; gsub(/[0-9 ]/, "", el); key = el " " m
      }
      if (key != "" && !seen[f]++) print key "\t" f "\t" iso
    }
  }' "$file" || true)
}
channel_of() {  # the option's value; into CHANNEL: the run's channel
  local given=$1 key product="" k label iso plain="" msms=() whole=""
  isotope_key "$given"
  key=$KEY
  CHANNEL=$given
  [ -n "$key" ] && [ -n "$RAW_LABELS" ] || return 0
  [[ "$given" != *'->'* ]] || { trimmed "${given#*->}" ' '; product=$TRIMMED; }
  while IFS=$'\t' read -r k label iso; do
    [ "$k" = "$key" ] || continue
    if [[ "$label" == *'->'* ]]; then
      msms+=("$iso")
      trimmed "${label#*->}" ' '
      [ "$TRIMMED" != "$product" ] || whole=$label
    else
      plain=$label
    fi
  done <<<"$RAW_LABELS"
  if [ -n "$plain" ]; then CHANNEL=$plain
  elif [ ${#msms[@]} -eq 1 ]; then CHANNEL=${msms[0]}
  elif [ -n "$whole" ]; then CHANNEL=$whole
  fi
}
# The channels whose drift correction --drift keeps, as the run names them (none: on or off).
DRIFT_CHANNELS=()
drift_channels() {
  local given ch labels="" label
  case "$DRIFT" in on|off) return ;; esac
  # The run's channels, each raw label named as channel_of names it (an ICP-MS/MS channel by its
  # isotope where the files measure that isotope on one channel).
  while IFS=$'\t' read -r _ label _; do
    [ -n "$label" ] || continue
    channel_of "$label"
    [[ ", $labels, " == *", $CHANNEL, "* ]] || labels+=${labels:+, }$CHANNEL
  done <<<"$RAW_LABELS"
  IFS=',' read -ra given <<<"$DRIFT"
  for ch in "${given[@]}"; do
    trimmed "$ch" ' '
    ch=$TRIMMED
    isotope_key "$ch"
    [ -n "$KEY" ] ||
      die "--drift is on, off or the channels to correct (e.g. Fe57,Ni60; the run's channels: ${labels:-those of its raw files}), not $DRIFT"
    channel_of "$ch"
    ch=$CHANNEL
    [ -z "$RAW_LABELS" ] || [[ ", $labels, " == *", $ch, "* ]] ||
      die "--drift $DRIFT: $ch is no channel of the run; its channels: $labels"
    DRIFT_CHANNELS+=("$ch")
  done
}
# The channels an isotope system's run cannot go without, as the run's own stops take them: asked of the
# program (peltrix-batch-list --needs: a line a system, its name and a tab before each need), as "El Mass"
# keys; a|b: either. Into NEEDS (none where the program cannot say: the run's own stop then refuses).
SYSTEM_NEEDS=""
system_needs() {
  local line
  NEEDS=()
  while IFS= read -r line; do
    [[ "$line" == "$1"$'\t'* ]] && IFS=$'\t' read -ra NEEDS <<<"${line#*$'\t'}"
  done <<<"$SYSTEM_NEEDS"
  return 0
}
# The channels of system $1's needs that the first raw file lacks ("Yb173"; both of a need met by either), into
# LACKS; every need as the run names its channels ("Yb173", "Yb171 or Yb172") into NAMED.
system_lacks() {
  local need key any name missing
  LACKS=() NAMED=()
  system_needs "$1"
  for need in "${NEEDS[@]}"; do
    any=0 name="" missing=()
    IFS='|' read -ra keys <<<"$need"
    for key in "${keys[@]}"; do
      [[ $'\n'"$RAW_LABELS" == *$'\n'"$key"$'\t'* ]] && any=1
      name+=${name:+ or }${key% *}${key#* }
      missing+=("${key% *}${key#* }")
    done
    NAMED+=("$name")
    [ "$any" = 1 ] || LACKS+=("${missing[@]}")
  done
}
listed_and() {  # into TEXT: the arguments as "a, b and c"
  TEXT=""
  local k
  for ((k = 1; k <= $#; k++)); do
    if [ "$k" = 1 ]; then TEXT=${!k}; elif [ "$k" = $# ]; then TEXT+=" and ${!k}"; else TEXT+=", ${!k}"; fi
  done
}
if [ "$RUN" = ratio ]; then
  # A batch that does not fit the isotope system, refused before the run starts: its first raw file lacks a
  # channel the system's run cannot go without (a batch whose files name no channels the route can read is
  # left to the run).
  raw_labels
  [ ! -x "$BIN/peltrix-batch-list" ] || SYSTEM_NEEDS=$("$BIN/peltrix-batch-list" --needs 2>/dev/null) || SYSTEM_NEEDS=""
  if [ -n "$RAW_LABELS" ]; then
    system_lacks "$SYSTEM"
    if [ ${#LACKS[@]} -gt 0 ]; then
      listed_and "${NAMED[@]}"
      needs=$TEXT
      listed_and "${LACKS[@]}"
      lacks=$TEXT
      fits=""
      for other in Hf Sr Nd Os Pb Li; do
        [ "$other" != "$SYSTEM" ] || continue
        system_lacks "$other"
        [ ${#LACKS[@]} -gt 0 ] || fits+=${fits:+ or }"--system $other"
      done
      labels=""
      while IFS=$'\t' read -r _ label _; do labels+=${labels:+, }$label; done <<<"$RAW_LABELS"
      die "--system $SYSTEM: $FOLDER/$LIST does not fit the $SYSTEM isotope-ratio run, which needs the channels $needs: its raw files lack $lacks (their channels: $labels); nothing was run${fits:+. Its channels fit $fits}"
    fi
  fi
fi
if [ "$RUN" = elements ] || [ "$RUN" = upb ]; then
  raw_labels
  drift_channels
  [ -z "$IS" ] || { channel_of "$IS"; IS=$CHANNEL; }
  if [ -n "$NORMALISE" ]; then
    channel_of "$NORMALISE"
    NORMALISE=$CHANNEL
  elif [ -z "$IS" ] && [ "$RUN" = elements ]; then
    # The default: the run's Si29, else its one Si channel; a carbonate's Ca43, else its one Ca
    # channel (a carbonate has no Si: its carbonates make up the total).
    element=Si mass=29
    [ "$MATRIX" != Carbonate ] || element=Ca mass=43
    channel_of "$element$mass"
    NORMALISE=$CHANNEL
    if [ "$NORMALISE" = "$element$mass" ] && [ -n "$RAW_LABELS" ]; then
      one="" several=0
      while IFS=$'\t' read -r element_key _; do
        [[ "$element_key" == "$element "* ]] || continue
        if [ -z "$one" ]; then one=$element_key; elif [ "$element_key" != "$one" ]; then several=1; fi
      done <<<"$RAW_LABELS"
      [ -z "$one" ] || [ "$several" = 1 ] || { channel_of "${one% *}${one#* }"; NORMALISE=$CHANNEL; }
    fi
  fi
  # A zircon's Si or Zr as internal standard: the content of a zircon, which the zircon standards of the
  # tables (isotope reference materials, without element contents) share with the unknowns.
  if [ "$RUN" = upb ] && [ -n "$IS" ] && [ -z "$IS_CONTENT" ] && [ "$MATRIX" = Zircon ]; then
    isotope_key "$IS"
    case "$KEY" in
      "Si "*) IS_CONTENT=15.3 ;;
      "Zr "*) IS_CONTENT=48.97 ;;
    esac
  fi
fi

# The UI script, each line with what it stands for: an option of the command line or
# a step of the run, named in place of the script's line when a line fails.
SCRIPT_LINES=() SCRIPT_ROLES=()
emit() { SCRIPT_LINES+=("$1"); SCRIPT_ROLES+=("${2:-}"); }
answer_of() { [ "$1" = "$2" ] && ANSWER=Yes || ANSWER=No; }  # into ANSWER
build_script() {
  local kind
  case "$RUN" in
    elements) kind="laser element-content run of $FOLDER/$LIST" ;;
    upb) kind="laser U-Pb run of $FOLDER/$LIST" ;;
    ratio) kind="laser $SYSTEM isotope-ratio run of $FOLDER/$LIST" ;;
    solution) kind="solution run of $FOLDER/$EXPORT" ;;
  esac
  emit "# The $kind, written by scripts/batch.sh."
  emit "# Notices pass (written to standard error); each question takes the answer the options give."
  emit "notices pass"
  answer_of "$MISSING" skip
  emit "default $ANSWER \"No data was found for analysis of \"" "--missing-file $MISSING (a raw file missing or without readings)"
  answer_of "$BAD" skip
  emit "default $ANSWER \"cannot be used as they stand\"" "--bad-readings $BAD"
  answer_of "$FEWQC" stop
  emit "default $ANSWER \"The number of QC for element analysis is less than 2!\"" "--few-qc $FEWQC"
  answer_of "$SAME_READINGS" go-on
  emit "default $ANSWER \"hold identical readings\"" "--same-readings $SAME_READINGS"
  answer_of "$UNKNOWN_CHANNELS" leave-out
  emit "default $ANSWER \"that the program cannot read as an element symbol\"" "--unknown-channels $UNKNOWN_CHANNELS"
  emit "default No \"exists already, and this calculation neither opened nor saved it\"" "the result of an earlier run (kept; the new one is saved beside it)"
  if [ "$ISOQC_NONE" = 1 ]; then
    emit "default Yes \"for isotopic ratio correction was not found! Would you like to continue?\"" "--isotope-qc none (the ratios not calibrated against an isotope standard)"
  else
    [ -z "$ISOQC" ] || emit "default No \"for isotopic ratio correction was not found! Would you like to continue?\"" "--isotope-qc $ISOQC (the batch holds no analysis of it)"
  fi
  [ -z "$ISOQC" ] || emit "default No \" was not found! Would you like to use \"" "--isotope-qc $ISOQC (the batch holds no analysis of it)"
  [ -z "$ISOQC" ] || emit "default No \"is no isotope reference material of this run: \"" "--isotope-qc $ISOQC (the isotope reference table has no line of it)"
  [ "$RUN" != upb ] || emit "default No \"The data is not for U-Pb isotopic dating!\"" "--run upb (the batch holds no U-Pb data)"
  [ "$RUN" = solution ] || emit "default No \"You forget to set the normalizing (IS) element\"" "the element contents' basis (none that fits the run: give --is or --normalise; their columns stay empty)"
  emit "menu WelcomeF MainFun > CalRawData" "the start of the run"
  emit "wait PeltrixM" "the start of the run"
  emit "pick PeltrixM.DataForm \"$MAKE\"" "--make $MAKE"
  if [ "$RUN" = solution ]; then
    solution_script
    return
  fi
  case "$RUN" in
    elements) emit "click PeltrixM.LaserEleContent" "the element-content run" ;;
    upb) emit "click PeltrixM.LaserIsoAge" "the U-Pb run" ;;
    ratio)
      emit "click PeltrixM.IsotopicRatio" "the isotope-ratio run"
      emit "pick PeltrixM.IsoRatioN \"$SYSTEM\"" "--system $SYSTEM"
      ;;
  esac
  emit "set PeltrixM.Dir1 \"$FOLDER\"" "the folder $FOLDER"
  emit "pick PeltrixM.File1 \"$LIST\"" "--list $LIST"
  emit "set PeltrixM.prefile \"$PREFIX\"" "--prefix $PREFIX"
  [ "$RUN" = ratio ] || emit "pick PeltrixM.SampleType \"$MATRIX\"" "--matrix $MATRIX"
  [ -z "$QC" ] || [ "$RUN" = ratio ] || emit "set PeltrixM.ICPQCEle \"$QC\"" "--qc $QC"
  [ -z "$ISOQC" ] || emit "set PeltrixM.ICPQCIso \"$ISOQC\"" "--isotope-qc $ISOQC"
  emit "click PeltrixM.DataCalibration" "the run of $FOLDER/$LIST (make $MAKE, prefix $PREFIX)"
  emit "wait ChooseIntegral" "the run of $FOLDER/$LIST (make $MAKE, prefix $PREFIX)"
  if [ "$RUN" != elements ]; then
    if [ ${#COMMON_LINES[@]} -gt 0 ]; then
      emit "# Common Pb: each analysis of --common-pb corrected by 204Pb at its age."
      emit "menu ChooseIntegral mainmenu > CommonPbCorrection" "--common-pb $COMMON_PB"
      emit "wait CommonPbCorr" "--common-pb $COMMON_PB"
      local entry
      for entry in "${COMMON_LINES[@]}"; do
        IFS=$'\t' read -r n name value <<<"$entry"
        emit "pick ChooseIntegral.Analyses \"$name\"" "--common-pb $COMMON_PB, line $n ($name: an analysis of the list)"
        emit "pick CommonPbCorr.CPbCorrMethod 204Pb" "--common-pb $COMMON_PB, line $n ($name)"
        emit "set CommonPbCorr.STMTime $value" "--common-pb $COMMON_PB, line $n ($name)"
        emit "click CommonPbCorr.CommPbCorr" "--common-pb $COMMON_PB, line $n ($name)"
      done
      emit "close CommonPbCorr" "--common-pb $COMMON_PB"
    fi
    if [ -z "$IS$NORMALISE" ]; then
      emit "answer Yes \"Do you want to save the results? \"" "saving the result"
      emit "close ChooseIntegral" "saving the result"
      return
    fi
  fi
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
  drift_script
  emit "answer Yes \"Do you want to save the results? \"" "saving the result"
  emit "close CaliFigure" "saving the result"
}
# The drift correction as the calibration window sets it: "All" ticked gives every element the shown
# element's switch, which then switches them all; with "All" unticked each element named gets its own.
drift_script() {
  local ch
  [ "$DRIFT" != on ] || return 0
  emit "# The drift correction: off for every element${DRIFT_CHANNELS[*]:+, then on for ${DRIFT_CHANNELS[*]}}."
  emit "set CaliFigure.TDCorAll 1" "--drift $DRIFT"
  emit "set CaliFigure.TDCor 0" "--drift $DRIFT"
  emit "check CaliFigure.TDCor 0" "--drift $DRIFT (every element's drift correction off)"
  [ ${#DRIFT_CHANNELS[@]} -gt 0 ] || return 0
  emit "set CaliFigure.TDCorAll 0" "--drift $DRIFT"
  for ch in "${DRIFT_CHANNELS[@]}"; do
    emit "pick CaliFigure.ElementName \"$ch\"" "--drift $DRIFT ($ch: a channel of the run)"
    emit "set CaliFigure.TDCor 1" "--drift $DRIFT ($ch)"
    emit "check CaliFigure.TDCor 1" "--drift $DRIFT ($ch: its drift correction on)"
  done
}
# The solution run: the export of the folder, unified, normalised to the internal standard,
# drift-corrected on the QC solution and calibrated on the batch's rock standards.
solution_script() {
  emit "click PeltrixM.SolutionEle" "the solution run"
  [ "$INSTD" = In ] || emit "pick PeltrixM.InSTD \"$INSTD\"" "--internal-standard $INSTD"
  [ "$OXIDE" = yes ] || emit "click PeltrixM.OxideCor" "--oxide-correction no"
  local checked=0
  [ "$OXIDE" != yes ] || checked=1
  emit "check PeltrixM.OxideCor $checked" "--oxide-correction $OXIDE"
  emit "set PeltrixM.Dir1 \"$FOLDER\"" "the folder $FOLDER"
  emit "answer OK \"Please confirm that the samples in $EXPORT are correctly displayed by TIME! \"" "--file $EXPORT"
  emit "pick PeltrixM.File1 \"$EXPORT\"" "--file $EXPORT (an export of the instrument software: *.xls, *.xlsx or *.txt)"
  emit "click PeltrixM.DataCalibration" "the run of $FOLDER/$EXPORT (make $MAKE)"
  emit "wait CaliFigure" "the run of $FOLDER/$EXPORT (make $MAKE)"
  [ "$OXIDE" != yes ] || emit "click CaliFigure.CorrOxideAll" "--oxide-correction yes"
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
{ IFS= read -r LASER_OUT || true; IFS= read -r SOLUTION_OUT || true; } <"$SETTING"
LASER_OUT=${LASER_OUT//$'\r'/} SOLUTION_OUT=${SOLUTION_OUT//$'\r'/}
OUT=$LASER_OUT
[ "$RUN" != solution ] || OUT=$SOLUTION_OUT

# The run's own folder and its settings' folder, made by one mkdir (as mktemp -d would make the
# folder, without a process of its own): a name nobody holds, made by this run alone (mkdir fails
# on any name that exists, a link too), open to its owner alone. (Every process the script starts
# costs more than the rest of its work.)
TEMP=${TMPDIR:-/tmp} WORK="" tries=0
while [ -z "$WORK" ]; do
  tries=$((tries + 1))
  [ -d "$TEMP" ] && [ -w "$TEMP" ] && [ "$tries" -le 20 ] || die "no folder of the run's own can be made in $TEMP"
  WORK="$TEMP/peltrix-batch.$$.$RANDOM$RANDOM"
  mkdir -m 700 "$WORK" "$WORK/settings" "$WORK/settings/VetraApp" 2>/dev/null || WORK=""
done
# Removed as the script ends, on a process of its own that the caller does not wait for (its
# output goes nowhere).
trap 'rm -rf -- "$WORK" </dev/null >/dev/null 2>&1 &' EXIT
[ -d "$OUT" ] || mkdir -p "$OUT"
# Settings of the run's own: the English interface and the raw-data format found above.
export PELTRIX_CONFIG_DIR="$WORK/settings"
{
  echo "[Startup]"
  echo "CEV=English"
  [ -z "$FORMAT" ] || echo "RawDataFormO=$FORMAT"
  [ -z "$FORMAT" ] || echo "AllInOneS=$ALL_IN_ONE"
} > "$PELTRIX_CONFIG_DIR/VetraApp/settings.ini"
printf '%s\n' "${SCRIPT_LINES[@]}" > "$WORK/batch.ui"

# The run's standard error, as it comes, to standard error and to standard output (the notices'
# file): a failing line of the script is told by the option or step it stands for.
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
    # The window's choices the messages name are the options here.
    line=${line//"choose the instrument make of these files in the main setting window"/"give the instrument make of these files with --make"}
    line=${line//"choose the instrument make of these files or the calculation type in the main setting window"/"give the instrument make of these files with --make, or the run type with --run"}
    # Another line of the script named in a message: the option or step it stands for.
    if [[ "$line" == *"$WORK/batch.ui:"[0-9]* ]]; then
      for ((k = ${#SCRIPT_LINES[@]}; k >= 1; k--)); do
        [[ "$line" != *"$WORK/batch.ui:$k"* ]] || line=${line//"$WORK/batch.ui:$k"/"the step for ${SCRIPT_ROLES[$((k - 1))]:-the run}"}
      done
    fi
    echo "$line"
    # The notes ask nothing: kept in the notices' file alone.
    [[ "$line" == "note: "* ]] || echo "$line" >&2 || true  # the notices kept whole when standard error is closed
  done
}

# The isotope standard is named where the batch holds it (the analyses of its name in any spelling the run
# knows); a batch without it is run without naming it, and the run says what it does instead.
ISOQC_FOUND=""
if [ -n "$ISOQC" ] && [ -x "$BIN/peltrix-batch-list" ]; then
  found=$("$BIN/peltrix-batch-list" "$FOLDER/$LIST" "$PREFIX" "$ISOQC" 2>/dev/null) || found=""
  [ -z "$found" ] || ISOQC_FOUND=1
fi
# --isotope-qc none: a batch that holds the run's isotope standard is calibrated on it, not as measured.
if [ "$ISOQC_NONE" = 1 ] && [ -n "$ISOQC_FOUND" ]; then
  count=$(printf '%s\n' "$found" | grep -c .)
  die "--isotope-qc none: $FOLDER/$LIST holds $count analyses of $ISOQC, the isotope standard of the run: leave --isotope-qc none out (none is for a batch without an isotope standard); nothing was run"
fi
NOT_CALIBRATED=""
[ "$ISOQC_NONE" = 0 ] || NOT_CALIBRATED=" not calibrated (--isotope-qc none)"
case "$RUN" in
  elements)
    what="element contents normalised to the analysis total with $NORMALISE"
    [ -z "$IS" ] || what="element contents, $IS as internal standard"
    what="$what, $MATRIX${QC:+, QC $QC}" ;;
  upb)
    what="U-Pb ages${ISOQC_FOUND:+ on $ISOQC}$NOT_CALIBRATED, $MATRIX${QC:+, QC $QC}${COMMON_PB:+, common Pb of $COMMON_PB}"
    [ -z "$NORMALISE" ] || what="$what, contents normalised to the analysis total with $NORMALISE"
    [ -z "$IS" ] || what="$what, contents with $IS as internal standard" ;;
  ratio) what="$SYSTEM isotope ratios${ISOQC_FOUND:+ on $ISOQC}$NOT_CALIBRATED" ;;
  solution) what="solution run, $INSTD as internal standard, oxide correction $OXIDE" ;;
esac
if [ "$RUN" = solution ]; then
  echo "batch: running Peltrix ($MAKE, $what) on $FOLDER/$EXPORT"
else
  echo "batch: running Peltrix ($MAKE, prefix $PREFIX, $what) on $FOLDER/$LIST"
fi
code=0
{ "$BIN/Peltrix" --script "$WORK/batch.ui" 2>&1 1>&3 3>&- | explain >"$WORK/notices.txt"; } 3>"$WORK/said.txt" || code=$?
# The notices, a line each; noticed tells whether a line matches one of the patterns given (read
# here, without a process of its own).
mapfile -t NOTICES <"$WORK/notices.txt"
noticed() {
  local line pattern
  for pattern in "$@"; do
    for line in "${NOTICES[@]}"; do
      # shellcheck disable=SC2053  # the pattern's * match
      [[ "$line" != $pattern ]] || return 0
    done
  done
  return 1
}
# What Peltrix said, passed on as it stands. The result is the file Peltrix says it saved: a run
# of the same batch started at the same time saves under a name of its own, which only its own
# words tell.
RESULT="" said=""
saved() { [[ "$said" != "The results were saved as "* ]] || RESULT=${said#"The results were saved as "}; }
while IFS= read -r said; do
  printf '%s\n' "$said"
  saved
done <"$WORK/said.txt"
[ -z "$said" ] || { printf '%s' "$said"; saved; }  # a last line without its line end
if [ "$code" != 0 ] || [ -z "$RESULT" ] || [ ! -f "$RESULT" ]; then
  [ "$code" = 0 ] && die "Peltrix ended without a result in $OUT"
  if [ -n "$QC" ] && noticed "answered Yes: The number of QC for element analysis is less than 2*"; then
    names=$(awk -F, 'NR > 1 && $2 == "Laser" && $5 != "" { print $5 }' "$BIN/CommonParameters/InternationalMaterials_RCV.csv" |
      paste -sd, - | sed 's/,/, /g')
    die "--qc $QC: fewer than two analyses of the batch are $QC (its name as the analysis list gives it; the reference materials the program knows: $names); --few-qc go-on runs on without the drift correction"
  fi
  if [ "$ISOQC_NONE" = 1 ]; then
    for line in "${NOTICES[@]}"; do
      [[ "$line" =~ ^answered\ No:\ .*\ was\ not\ found!\ Would\ you\ like\ to\ use\ (.*)\ as\ external\ standard ]] || continue
      die "--isotope-qc none: $FOLDER/$LIST holds ${BASH_REMATCH[1]}, an isotope standard of the run: give it with --isotope-qc \"${BASH_REMATCH[1]}\" (none is for a batch without an isotope standard); no result was saved"
    done
  fi
  if [ -n "$ISOQC" ] && noticed "answered No: The selected standard (*" "answered No: * was not found! Would you like to use *"; then
    die "--isotope-qc $ISOQC: the batch holds no analysis of $ISOQC (its name as the analysis list gives it); give the isotope standard the batch measured with --isotope-qc"
  fi
  # A material of the batch that its isotope reference table has no line of: nothing calibrates on it.
  if [ -n "$ISOQC" ]; then
    for line in "${NOTICES[@]}"; do
      [[ "$line" =~ ^answered\ No:\ (.*)\ is\ no\ isotope\ reference\ material\ of\ this\ run:\ ([^ ]*)\ has\ no\ line\ of\ it\ \((.*)\ then\ its\ reference\ ratios\) ]] || continue
      die "--isotope-qc $ISOQC: ${BASH_REMATCH[1]} is no isotope reference material of this run: $BIN/CommonParameters/${BASH_REMATCH[2]} has no line of it (${BASH_REMATCH[3]} then its reference ratios), which the calibration on it needs; no result was saved. Add that line with its reference ratios, or give with --isotope-qc an isotope standard of ${BASH_REMATCH[2]} that the batch measured"
    done
  fi
  # A channel the isotope system cannot go without, found missing by the run (raw files whose channels the route
  # could not read): the run's words, as a refusal of a batch that does not fit.
  if [ "$RUN" = ratio ]; then
    for line in "${NOTICES[@]}"; do
      case "$line" in
        "notice: "*" was not measured, which is necessary for "*|"notice: At least two isotopes of "*|"notice: Hg was not measured!"*|\
          "notice: Nu Plasma exports (.run) are given their channel labels from the label list of the calculation type"*)
          die "--system $SYSTEM: $FOLDER/$LIST does not fit the $SYSTEM isotope-ratio run: ${line#notice: } No result was saved." ;;
      esac
    done
  fi
  if noticed "answered No: The data is not for U-Pb isotopic dating!*"; then
    die "$FOLDER/$LIST holds no U-Pb data (the channels of a U-Pb run: 206Pb, 207Pb, 238U …): a U-Pb run does not fit it, and no result was saved. Run it for its element contents (--run elements)."
  fi
  if noticed "answered No: *No data was found for analysis of *"; then
    die "a raw file of the list is missing or holds no readings (named above); no result was saved. Take its analysis out of the list, mend the file, or go on without it with --missing-file skip"
  fi
  die "the run stopped (Peltrix exit code $code, the reason above); no result was saved"
fi
# A batch that does not fit the run type: an element-content run whose batch holds no
# reference material of element contents has nothing to calibrate on (every content would be
# an error value); its result is not kept.
if [ "$RUN" = elements ] && noticed "notice: External standards for element content calibration was not found!*"; then
  rm -f "$RESULT"
  die "$FOLDER/$LIST names no reference material of element contents (a glass such as NIST-610 under a name the program knows): an element-content run has nothing to calibrate on: the result Peltrix saved above has been removed again. A zircon session is run for its ages with --run upb, an isotope session with --run ratio --system EL."
fi
# An oxide correction asked for that the export cannot take (no count rates, no mixed standard):
# the run said why; the contents are those without it.
if [ "$RUN" = solution ] && [ "$OXIDE" = yes ] && noticed "notice: Mixed multi-element standard was not found*" \
  "notice: The data file * holds no count rates (CPS) of the elements*"; then
  echo "batch: --oxide-correction yes: $EXPORT cannot be corrected for oxide and hydroxide interferences (the notice says why): its contents are saved without the correction"
elif [ "$RUN" = solution ] && [ "$OXIDE" = yes ] && noticed "notice: No value is given in *: these interferences count as 0*"; then
  echo "batch: --oxide-correction yes: $BIN/CommonParameters/OxideInterferenceCorrection.csv gives no production for some of the interferences (the notice names them): those are not subtracted"
fi
[ "$ISOQC_NONE" = 0 ] ||
  echo "batch: --isotope-qc none: the isotope ratios are not calibrated against an isotope standard; every ratio and age heading says \"not calibrated (as measured)\""
echo "batch: the result is $RESULT"
if [ ${#NOTICES[@]} -gt 0 ]; then
  printf '%s\n' "${NOTICES[@]}" >"${RESULT%.xlsx}_Notices.txt"
  echo "batch: its notices are in ${RESULT%.xlsx}_Notices.txt"
fi
