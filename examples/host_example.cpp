// A minimal host: feeds the library synthetic 64-byte frames (a flat
// background, then a finger pressing near the middle of both lines) and
// prints the output record of every tenth frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DspLib.h"
#include "Memory.h"

int main() {
    // Keep the example's settings beside it instead of in /etc, unless the
    // environment names a settings file.
    if (std::getenv("WREN_CONFIG") == nullptr) Memory::setFilePath("wrenconfig.ini");
    DspLib* lib = DspLib::getInstance();
    unsigned char frame[64];
    for (int n = 0; n < 600; ++n) {
        std::memset(frame, 40, sizeof frame);
        if (n >= 300) {
            // A bump on line A (bytes 8..12) and on line B (bytes 30..34).
            const unsigned char bump[5] = {50, 70, 90, 70, 50};
            for (int i = 0; i < 5; ++i) {
                frame[8 + i] = bump[i];
                frame[30 + i] = bump[i];
            }
        }
        const dspOutData out = lib->process(frame, sizeof frame);
        if (n % 10 == 0) {
            std::printf("frame %3d: touches=%d p1=(%.3f, %.3f) state %d\n", n, out.touchCount,
                        static_cast<double>(out.x1), static_cast<double>(out.y1), out.state1);
        }
    }
    return 0;
}
