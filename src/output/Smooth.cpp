#include "Smooth.h"

#include <cmath>
#include <limits>

#include "DspCalibrate.h"
#include "DspLib.h"
#include "Memory.h"

namespace {

// float to int truncating towards zero without undefined behaviour: a NaN
// reads as 0 and values beyond the int range saturate.
int saturatingTrunc(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

void Smooth::PollSlow() {
    const Memory* memory = Memory::getInstance();
    framesPerPoll = memory->framesPerPoll;
    radius = memory->smoothRadius;
    window = saturatingTrunc(memory->smoothTime * static_cast<float>(framesPerPoll));
    areaTop = memory->areaTop;
    areaLeft = memory->areaLeft;
    areaRight = memory->areaRight;
    areaBottom = memory->areaBottom;
    areaMode = memory->areaMode;
    edgeStretch.PollSlow();
}

void Smooth::push(PointerAB const& in, int, int, int skipOutput) {
    history[historyIndex].Copy(in);
    windowStage(in);
    historyIndex = (historyIndex + 1) % kHistorySize;
    if (historyCount <= kHistorySize - 1) ++historyCount;
    threeFrameStage();
    if (skipOutput != 0) return;
    emit();
}

void Smooth::windowStage(PointerAB const& in) {
    float sumA = 0.0f;
    float sumB = 0.0f;
    int n = 0;
    if (framesPerPoll > 8) {
        // The clamped window stays until the next PollSlow(); the count is the
        // one before this push, so the first push after construction gets 0.
        window = window > 0 ? (window < historyCount ? window : historyCount) : 1;
        int j = historyIndex;
        for (int i = 0; i < window; ++i) {
            PointerAB const& entry = history[j];
            if (entry.state == 0) break;
            if (std::fabs(in.a - entry.a) > radius || std::fabs(in.b - entry.b) > radius) break;
            sumA += entry.a;
            sumB += entry.b;
            ++n;
            // j stays in 0..kHistorySize - 1; a compare is a shorter step
            // between iterations than a signed remainder.
            j = j == 0 ? kHistorySize - 1 : j - 1;
        }
    }
    if (n > 0) {
        smoothed.init(in.state, sumA / static_cast<float>(n), sumB / static_cast<float>(n));
    } else {
        smoothed.Copy(in);
    }
}

void Smooth::threeFrameStage() {
    recent[recentIndex].Copy(smoothed);
    recentIndex = (recentIndex + 1) % kRecentSize;
    previousIndex = (recentIndex + 1) % kRecentSize;
    if (recentFill <= kRecentSize - 1) {
        ++recentFill;
        smoothed.Clear();
    } else if (recent[0].state == 2 && recent[1].state == 2 && recent[2].state == 2) {
        smoothed.init(2, (recent[0].a + recent[1].a + recent[2].a) / 3.0f,
                      (recent[0].b + recent[1].b + recent[2].b) / 3.0f);
    } else {
        smoothed.Copy(recent[previousIndex]);
    }
}

void Smooth::emit() {
    DspCalibrate::getInstance()->Map(smoothed, outputPoint);
    edgeStretch.push(outputPoint);
    Orientation(outputPoint, orientation);
    if (isExcluded(outputPoint.x, outputPoint.y)) {
        outputPoint.reportState = 0;
    } else {
        mapIncludeMode(outputPoint.x, outputPoint.y);
    }
    pointer1.Copy(outputPoint);
    const int touchCount = outputPoint.reportState > 0 ? 1 : 0;
    DspLib::getInstance()->setOutData(touchCount, outputPoint.x, outputPoint.y,
                                      outputPoint.reportState, 0.0f, 0.0f, 0);
}

void Smooth::Orientation(PointerXY& p, int o) {
    // In 64 bits so that o near INT_MAX cannot overflow.
    const long long k = (static_cast<long long>(o) + 4) % 4;
    const float x = p.x;
    const float y = p.y;
    switch (k) {
        case 0:
            break;
        case 1:
            p.x = 1.0f - y;
            p.y = x;
            break;
        case 2:
            p.x = 1.0f - x;
            p.y = 1.0f - y;
            break;
        case 3:
            p.x = y;
            p.y = 1.0f - x;
            break;
        default:
            break;
    }
}

bool Smooth::isExcluded(float x, float y) const {
    if (areaMode == 0) return x < areaLeft || x > areaRight || y < areaTop || y > areaBottom;
    if (areaMode == 2) return x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f;
    return false;
}

void Smooth::mapIncludeMode(float& x, float& y) const {
    if (areaMode != 2) return;
    x = areaLeft + (areaRight - areaLeft) * x;
    y = areaTop + (areaBottom - areaTop) * y;
}
