#pragma once

#include <initializer_list>

namespace qvtest {

// Desktop scales for window tests. A test that must hold at a scale the
// desktop gives (150 % on a 1920 x 1080 screen) calls AlsoRunAtScales first:
// the test runs again in a child process of the same test program for each
// scale, with QT_SCALE_FACTOR set and an offscreen screen of 1920 x 1080
// pixels (1280 x 720 at 1.5), and the child's failures fail this test. In
// the child the call does nothing, so the test body that follows makes its
// checks at that scale; in the test program as started it goes on at scale 1
// on the usual offscreen screen.
void AlsoRunAtScales(std::initializer_list<double> scales);

// The scale factor this process runs at: 1, or the child's scale.
double RunningScale();

} // namespace qvtest
