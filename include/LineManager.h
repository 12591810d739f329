#pragma once

// PLACEHOLDER until the finger tracks are built.
class LineManager {
public:
    static LineManager* instance;
    static LineManager* getInstance();
    void configure(int n) { (void)n; }
};
