// The implementations behind the function table (one per worksheet function).
#pragma once

#include "sheet/functions/fn_util.h"

namespace peltrix::sheet::fn {

#define PELTRIX_FN(name) FnResult name(const CallContext& ctx, Args args)

// Aggregates and statistics (stats.cpp)
PELTRIX_FN(fnSum); PELTRIX_FN(fnCount); PELTRIX_FN(fnCountA); PELTRIX_FN(fnCountBlank);
PELTRIX_FN(fnAverage); PELTRIX_FN(fnMin); PELTRIX_FN(fnMax); PELTRIX_FN(fnStdev); PELTRIX_FN(fnStdevP);
PELTRIX_FN(fnVar); PELTRIX_FN(fnVarP); PELTRIX_FN(fnLarge); PELTRIX_FN(fnSmall); PELTRIX_FN(fnMedian);
PELTRIX_FN(fnSumProduct); PELTRIX_FN(fnCountIf); PELTRIX_FN(fnSumIf); PELTRIX_FN(fnAverageIf);
// Lookup and reference (lookup.cpp)
PELTRIX_FN(fnIndex); PELTRIX_FN(fnMatch); PELTRIX_FN(fnRow); PELTRIX_FN(fnColumn);
// Math (math.cpp)
PELTRIX_FN(fnInt); PELTRIX_FN(fnRound); PELTRIX_FN(fnAbs); PELTRIX_FN(fnSqrt); PELTRIX_FN(fnExp);
PELTRIX_FN(fnLn); PELTRIX_FN(fnLog); PELTRIX_FN(fnLog10); PELTRIX_FN(fnSin); PELTRIX_FN(fnCos);
PELTRIX_FN(fnTan); PELTRIX_FN(fnAtan); PELTRIX_FN(fnPi); PELTRIX_FN(fnPower); PELTRIX_FN(fnMod);
// Text, logic and information (text_logic.cpp)
PELTRIX_FN(fnLeft); PELTRIX_FN(fnRight); PELTRIX_FN(fnMid); PELTRIX_FN(fnLen); PELTRIX_FN(fnTrim);
PELTRIX_FN(fnSearch);
PELTRIX_FN(fnUpper); PELTRIX_FN(fnLower); PELTRIX_FN(fnValue); PELTRIX_FN(fnConcatenate);
PELTRIX_FN(fnAnd); PELTRIX_FN(fnOr); PELTRIX_FN(fnNot); PELTRIX_FN(fnTrue); PELTRIX_FN(fnFalse);
PELTRIX_FN(fnIsError); PELTRIX_FN(fnIsNumber); PELTRIX_FN(fnIsText); PELTRIX_FN(fnIsBlank);
PELTRIX_FN(fnIsNA); PELTRIX_FN(fnNA); PELTRIX_FN(fnIfError);
// Regression (regression.cpp)
PELTRIX_FN(fnForecast); PELTRIX_FN(fnTrend); PELTRIX_FN(fnSlope); PELTRIX_FN(fnIntercept);
PELTRIX_FN(fnCorrel); PELTRIX_FN(fnCovar); PELTRIX_FN(fnLinest);
// Database (database.cpp)
PELTRIX_FN(fnDCount); PELTRIX_FN(fnDStdev); PELTRIX_FN(fnDStdevP);

#undef PELTRIX_FN

}  // namespace peltrix::sheet::fn
