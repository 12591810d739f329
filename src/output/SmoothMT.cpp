#include "SmoothMT.h"

#include <cmath>
#include <limits>

#include "DspCalibrate.h"
#include "DspLib.h"
#include "Memory.h"

namespace {

// smoothTime is a host setting: a NaN or a huge product must not reach a
// float-to-int conversion, which would be undefined. NaN reads as 0, values
// beyond the int range saturate.
int saturatingTrunc(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

void SmoothMT::PollSlow() {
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

void SmoothMT::push(PointerAB const& in, int, int, int role) {
    smoothInput(in);
    if (role == kRoleFinger1) {
        output(firstOut);
        pointer1.Copy(firstOut);
    } else if (role == kRoleFinger2) {
        output(secondOut);
        const int touchCount = (pointer1.reportState > 1 ? 1 : 0) + (secondOut.reportState > 1 ? 1 : 0);
        DspLib::getInstance()->setOutData(touchCount, pointer1.x, pointer1.y, pointer1.reportState,
                                          secondOut.x, secondOut.y, secondOut.reportState);
    }
}

void SmoothMT::smoothInput(PointerAB const& in) {
    history[historyIndex].Copy(in);
    averageWindow(in);
    historyIndex = (historyIndex + 1) % kHistorySize;
    if (historyCount <= kHistorySize - 1) ++historyCount;
    threeFrameStage();
}

void SmoothMT::averageWindow(PointerAB const& in) {
    // Summed in locals, not in smoothed: the sums then stay in registers
    // instead of going through memory on every step (same order, same bits).
    float sumA = 0.0f;
    float sumB = 0.0f;
    int n = 0;
    // Below about 9 frames per poll the frame rate is too low for a time
    // window to mean anything, so the raw input goes on.
    if (framesPerPoll > 8) {
        // The clamp stays in the field until the next PollSlow; at start-up
        // this gives a window of 0 on the first push and 1 after it.
        window = window > 0 ? (window < historyCount ? window : historyCount) : 1;
        int j = historyIndex;
        for (int i = 0; i < window; ++i) {
            PointerAB const& entry = history[j];
            if (entry.state == 0 || std::fabs(in.a - entry.a) > radius || std::fabs(in.b - entry.b) > radius) break;
            sumA += entry.a;
            sumB += entry.b;
            ++n;
            // j stays in 0..kHistorySize - 1; a compare is a shorter step
            // between iterations than a signed remainder.
            j = j == 0 ? kHistorySize - 1 : j - 1;
        }
    }
    if (n > 0) {
        smoothed.state = in.state;
        smoothed.a = sumA / static_cast<float>(n);
        smoothed.b = sumB / static_cast<float>(n);
    } else {
        smoothed.Copy(in);
    }
}

void SmoothMT::threeFrameStage() {
    recent[recentIndex].Copy(smoothed);
    recentIndex = (recentIndex + 1) % kRecentSize;
    previousIndex = (recentIndex + 1) % kRecentSize;
    if (recentFill <= kRecentSize - 1) {
        // Not three averages yet: report nothing rather than a half-filled mean.
        ++recentFill;
        smoothed.Clear();
    } else if (recent[0].state == 2 && recent[1].state == 2 && recent[2].state == 2) {
        smoothed.init(2, (recent[0].a + recent[1].a + recent[2].a) / 3.0f,
                      (recent[0].b + recent[1].b + recent[2].b) / 3.0f);
    } else {
        // Not all firm: follow the input one frame late.
        smoothed.Copy(recent[previousIndex]);
    }
}

void SmoothMT::output(PointerXY& out) {
    DspCalibrate::getInstance()->Map(smoothed, out);
    edgeStretch.push(out);
    Orientation(out, orientation);
    if (isExcluded(out.x, out.y)) {
        // Reported as not touching, but the position stays for the host to see.
        out.reportState = 0;
    } else {
        mapIncludeMode(out.x, out.y);
    }
}

void SmoothMT::Orientation(PointerXY& p, int o) {
    // In 64 bits so that an o near INT_MAX cannot overflow.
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

bool SmoothMT::isExcluded(float x, float y) const {
    if (areaMode == 0) return x < areaLeft || x > areaRight || y < areaTop || y > areaBottom;
    if (areaMode == 2) return x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f;
    return false;
}

void SmoothMT::mapIncludeMode(float& x, float& y) const {
    if (areaMode != 2) return;
    x = areaLeft + (areaRight - areaLeft) * x;
    y = areaTop + (areaBottom - areaTop) * y;
}
