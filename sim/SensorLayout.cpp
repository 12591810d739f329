// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SensorLayout.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <vector>

#include "NumberText.h"

namespace wren::sim {

namespace {

// Converts between screen and sensor coordinates and translates layouts to and from text. One
// table of named maps serves both directions: parse() looks up the name, describe() looks up the
// coefficients, and anything else goes through the "affine:" form. parse() refuses a map that is
// close to singular, which is what allows toScreen() to divide by the determinant without a check.
struct NamedLayout {
    const char* name;
    SensorLayout layout;
};

// The arguments come in the same order as the six numbers of the "affine:" form, row a first.
SensorLayout make(double ax, double ay, double a0, double bx, double by, double b0) {
    SensorLayout layout;
    layout.ax = ax;
    layout.ay = ay;
    layout.a0 = a0;
    layout.bx = bx;
    layout.by = by;
    layout.b0 = b0;
    return layout;
}

const std::vector<NamedLayout>& namedLayouts() {
    // A mirrored axis needs both the factor -1 and the offset 1 to stay within 0..1: "mirror-x"
    // takes x = 0.2 to a = 0.8.
    static const std::vector<NamedLayout> layouts = {
        {"identity", make(1, 0, 0, 0, 1, 0)},  {"swapped", make(0, 1, 0, 1, 0, 0)},
        {"mirror-x", make(-1, 0, 1, 0, 1, 0)}, {"mirror-y", make(1, 0, 0, 0, -1, 1)},
        {"rotated", make(-1, 0, 1, 0, -1, 1)},
    };
    return layouts;
}

// Exact comparison is intended: a map that differs in the last digit must be written out in full,
// or reading it back would change it.
bool sameMap(const SensorLayout& l, const SensorLayout& r) {
    return l.ax == r.ax && l.ay == r.ay && l.a0 == r.a0 && l.bx == r.bx && l.by == r.by &&
           l.b0 == r.b0;
}

std::string exact(double value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

bool parseAffine(const std::string& list, SensorLayout* layout, std::string* error) {
    double values[6] = {};
    std::size_t start = 0;
    for (int i = 0; i < 6; ++i) {
        // The sixth number runs to the end of the text, so a seventh one ends up inside it and is
        // refused as not a number.
        const std::size_t end = i < 5 ? list.find(',', start) : list.size();
        if (end == std::string::npos) {
            if (error) *error = "affine layout needs six comma-separated numbers";
            return false;
        }
        const char* first = list.data() + start;
        const char* last = list.data() + end;
        const auto result = std::from_chars(first, last, values[i]);
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(values[i])) {
            if (error)
                *error = "affine layout: \"" + std::string(first, last) + "\" is not a number";
            return false;
        }
        start = end + 1;
    }
    *layout = make(values[0], values[1], values[2], values[3], values[4], values[5]);
    return true;
}

}  // namespace

bool SensorLayout::parse(const std::string& text, SensorLayout* layout, std::string* error) {
    SensorLayout parsed;
    bool found = false;
    for (const NamedLayout& named : namedLayouts()) {
        if (text == named.name) {
            parsed = named.layout;
            found = true;
        }
    }
    const std::string prefix = "affine:";
    if (!found && text.compare(0, prefix.size(), prefix) == 0) {
        if (!parseAffine(text.substr(prefix.size()), &parsed, error)) return false;
        found = true;
    }
    if (!found) {
        if (error)
            *error =
                "unknown layout \"" + text +
                "\" (identity, swapped, mirror-x, mirror-y, rotated, affine:ax,ay,a0,bx,by,b0)";
        return false;
    }
    // A nearly singular map would send the reported touches to the far end of
    // the double range on the way back; such a layout is no screen.
    if (!(std::fabs(parsed.determinant()) > 1e-9)) {
        if (error) *error = "layout \"" + text + "\" cannot be inverted";
        return false;
    }
    if (layout) *layout = parsed;
    return true;
}

void SensorLayout::toSensor(double x, double y, double* a, double* b) const {
    *a = ax * x + ay * y + a0;
    *b = bx * x + by * y + b0;
}

// Takes off the offsets, then applies the inverse of the 2 x 2 matrix. For "rotated" the
// determinant is 1; a = 0.8 and b = 0.3 give da = -0.2 and db = -0.7, hence x = 0.2 and y = 0.7.
void SensorLayout::toScreen(double a, double b, double* x, double* y) const {
    const double det = determinant();
    const double da = a - a0;
    const double db = b - b0;
    *x = (by * da - ay * db) / det;
    *y = (ax * db - bx * da) / det;
}

double SensorLayout::determinant() const {
    return ax * by - ay * bx;
}

std::string SensorLayout::describe() const {
    for (const NamedLayout& named : namedLayouts()) {
        if (sameMap(*this, named.layout)) return named.name;
    }
    return "affine:" + exact(ax) + "," + exact(ay) + "," + exact(a0) + "," + exact(bx) + "," +
           exact(by) + "," + exact(b0);
}

}  // namespace wren::sim
