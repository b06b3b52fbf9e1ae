// Generated zircon sessions that tests of several folders run: a session of
// 0.5-s readings with the laser on 26 s into the acquisition and ablations of
// about 50 s that open at up to three times their level, with one reading of
// twice the 238U level within each (as a real Agilent session has them).
#pragma once

#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {

inline void halfSecondZirconSession(samplegen::Options& o) {
  o.kind = samplegen::Kind::UPb;
  o.reading = 0.5;
  o.gasBlank = 26;
  o.ablationMin = 48;
  o.ablationMax = 52;
  o.washout = 10;
  o.onsetPeak = 3;
  o.channelSpike = true;
}

}  // namespace peltrix::testing
