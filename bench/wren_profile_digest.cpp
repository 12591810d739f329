// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Digests of the output records of the quality battery's jobs with the robust
// and quality profiles, for changes made for speed only: the stages of the
// profiles keep lean forms (quiet-frame fast paths, fused passes, partial
// sorts), and such a change must leave every record as it was. Run it with
// the code before and after the change; the two outputs must be equal.
//
//   wren_profile_digest [PROFILE...]      (default: robust quality)
//
// Every field of every record goes into an FNV-1a digest, one per group of
// jobs and one per run, for the battery's sensor (seeds 1 and 2) and for
// narrow and wide pulses with more noise (seeds 3 and 4), which take the
// stages' less common branches (dead-sample verdicts, held spikes).
//
// Not a test with recorded digests: the profiles' behaviour is still being
// changed on purpose, and the battery's jobs grow; a before-and-after
// comparison holds either way.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "MemoryFields.h"
#include "QualityBattery.h"

using namespace wren::sim;

namespace {

std::uint32_t bits(float value) {
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// FNV-1a over 32-bit words.
class Digest {
  public:
    void add(std::uint32_t word) {
        for (int k = 0; k < 4; ++k) {
            hash ^= (word >> (8 * k)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    void add(const dspOutData& out) {
        add(bits(out.x1));
        add(bits(out.y1));
        add(static_cast<std::uint32_t>(out.state1));
        add(bits(out.x2));
        add(bits(out.y2));
        add(static_cast<std::uint32_t>(out.state2));
        add(static_cast<std::uint32_t>(out.touchCount));
    }
    std::uint64_t value() const { return hash; }

  private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

struct Run {
    std::uint64_t seed;
    double pulseWidthSamples;  // FWHM of a finger's rise
    double noiseCounts;
};

constexpr Run kRuns[] = {{1, 3.0, 1.0}, {2, 3.0, 1.0}, {3, 1.5, 2.0}, {4, 4.0, 2.0}};

bool digestRun(const std::string& profile, const Run& run) {
    QualityConditions conditions;
    conditions.seed = run.seed;
    conditions.sensor.fingerWidth = run.pulseWidthSamples;
    conditions.sensor.noiseCounts = run.noiseCounts;
    std::vector<MemorySetting> settings;
    std::string error;
    if (!resolveMemorySettings(profile, {}, &settings, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const std::vector<BatteryJob> jobs = batteryJobs(conditions);
    const std::vector<JobResult> results = runBattery(jobs, settings, 4, nullptr);
    Digest whole;
    std::map<std::string, Digest> groups;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!results[i].ok) {
            std::fprintf(stderr, "%s\n", results[i].error.c_str());
            return false;
        }
        Digest& group = groups[jobs[i].group];
        for (const JobFrame& frame : results[i].frames) {
            whole.add(frame.out);
            group.add(frame.out);
        }
    }
    char name[96];
    std::snprintf(name, sizeof name, "%s seed %llu width %g noise %g", profile.c_str(),
                  static_cast<unsigned long long>(run.seed), run.pulseWidthSamples,
                  run.noiseCounts);
    for (const auto& [group, digest] : groups)
        std::printf("%s  %-12s %016llx\n", name, group.c_str(),
                    static_cast<unsigned long long>(digest.value()));
    std::printf("%s  %-12s %016llx\n", name, "(all)",
                static_cast<unsigned long long>(whole.value()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> profiles(argv + 1, argv + argc);
    if (profiles.empty()) profiles = {"robust", "quality"};
    for (const std::string& profile : profiles) {
        for (const Run& run : kRuns) {
            if (!digestRun(profile, run)) return 1;
        }
    }
    return 0;
}
