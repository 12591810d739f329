// Objects in static storage that exist from the moment the library is loaded,
// before any call into it.
#include <cstdint>

#include "DspPeak2D.h"
#include "TimeUtil.h"

DspPeak2D InitPeak2D;
DspPeak2D DspPeak2D::peeks[DspPeak2D::kPoolSize] = {InitPeak2D};
int DspPeak2D::rp = 0;

std::int64_t TimeUtil::day = 0;
std::int64_t TimeUtil::curTime = 0;
std::int64_t TimeUtil::preTime = 0;
