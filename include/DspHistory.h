#pragma once

// PLACEHOLDER until the history stage is built: accepts a line and does nothing.
class DspHistory {
public:
    void push(int n, int sampleWidth, int* samples, int lineIndex, bool lastLine) {
        (void)n; (void)sampleWidth; (void)samples; (void)lineIndex; (void)lastLine;
    }
    void PollSlow() {}
};
