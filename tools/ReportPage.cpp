// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ReportPage.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "HtmlEscape.h"
#include "ReportPageScript.h"

namespace wren::tools {

namespace {

// Writes the data of an inspected capture as one HTML page that needs no other file for it.
// writeInspectPage joins the raw, rise, filtered and scalar arrays into one block with appendBytes
// and notes each start in a JSON object. It then compresses the block with gzip, turns it into
// base64 text and embeds both in script elements. appendBytes pads with zeros to a multiple of 4,
// so 10 bytes of raw data put the next array at offset 12.
void appendBytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
    while (out.size() % 4 != 0) out.push_back(0);  // typed arrays need aligned offsets
}

bool gzip(const std::vector<unsigned char>& in, std::vector<unsigned char>* out) {
    z_stream stream{};
    // 15 + 16: a gzip wrapper, which the browser's DecompressionStream("gzip") reads.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // deflateBound gives the largest size the result can have, so one deflate call with Z_FINISH
    // is enough and no loop is needed. It has to follow deflateInit2, whose parameters the bound
    // depends on.
    out->resize(deflateBound(&stream, in.size()));
    // zlib declares next_in without const by default, but deflate only reads through it.
    stream.next_in = const_cast<unsigned char*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out->data();
    stream.avail_out = static_cast<uInt>(out->size());
    const int result = deflate(&stream, Z_FINISH);
    out->resize(stream.total_out);
    deflateEnd(&stream);
    // Z_OK would mean that the output filled up before the stream was complete, so only
    // Z_STREAM_END counts as success.
    return result == Z_STREAM_END;
}

std::string base64(const std::vector<unsigned char>& in) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes becomes four characters: 4 input bytes give (4 + 2) / 3 *
    // 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // Three bytes form a 24-bit number that is cut into four 6-bit indexes, highest first. The
        // bytes 77, 97, 110 give 19, 22, 5, 46, which is TWFu.
        const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63]);
    }
    // One or two bytes are left, and the missing bits count as zero. One byte gives two characters
    // and two equals signs, so 77 alone becomes TQ==; two bytes give three characters and one
    // sign.
    if (i < in.size()) {
        std::uint32_t v = in[i] << 16;
        if (i + 1 < in.size()) v |= in[i + 1] << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// JSON inside a <script> element: "</" must not close it.
std::string scriptSafe(const std::string& json) {
    std::string out;
    for (std::size_t i = 0; i < json.size(); ++i) {
        // In JSON text this character can only occur inside a string, where the escape parses back
        // to the same character. Replacing each one also keeps comment openers out of the script
        // element.
        if (json[i] == '<') {
            out += "\\u003c";
        } else {
            out.push_back(json[i]);
        }
    }
    return out;
}

}  // namespace

bool writeInspectPage(const InspectData& data, const InspectPageInfo& info, std::ostream& out,
                      std::string* error) {
    std::vector<unsigned char> blob;
    nlohmann::json meta;
    // Each offset is taken just before its array is appended, when the block is already padded.
    // Offsets count bytes, whatever the element size, and refer to the block before compression.
    meta["rawOffset"] = blob.size();
    appendBytes(blob, data.raw().data(), data.raw().size());
    meta["riseOffset"] = blob.size();
    appendBytes(blob, data.rise().data(), data.rise().size() * sizeof(std::int16_t));
    meta["filteredOffset"] = blob.size();
    appendBytes(blob, data.filtered().data(), data.filtered().size() * sizeof(float));
    meta["scalarOffset"] = blob.size();
    appendBytes(blob, data.scalars().data(), data.scalars().size() * sizeof(float));
    std::vector<unsigned char> packed;
    // Done before anything is written, so a failed compression leaves the output stream untouched.
    if (!gzip(blob, &packed)) {
        if (error) *error = "cannot compress the frame data";
        return false;
    }

    const wren::sim::CaptureHeader& h = info.header;
    meta["title"] = info.title;
    meta["frames"] = data.frames();
    meta["rawWidth"] = {data.rawWidth(0), data.rawWidth(1)};
    meta["pixelWidth"] = {data.pixelWidth(0), data.pixelWidth(1)};
    nlohmann::json names = InspectData::scalarNames();
    // Adds five names per finger after the ones InspectData supplies. Two fingers add ten, from
    // truth0.x to truth1.b.
    for (int f = 0; f < h.truthFingers; ++f) {
        for (const char* field : {"x", "y", "down", "a", "b"})
            names.push_back("truth" + std::to_string(f) + "." + field);
    }
    meta["scalarNames"] = names;
    meta["truthFingers"] = h.truthFingers;
    meta["hasLayout"] = h.hasLayout;
    meta["frameSize"] = h.frameSize;
    meta["split0"] = h.split0;
    meta["split1"] = h.split1;
    meta["senseMode"] = info.senseMode;
    const std::pair<const char*, std::string> headerRows[] = {
        {"frame size (MaxSize)", std::to_string(h.frameSize)},
        {"bytes per frame", std::to_string(h.frameBytes)},
        {"Split0", std::to_string(h.split0)},
        {"Split1", std::to_string(h.split1)},
        {"rate (Hz)", h.rateHz > 0 ? std::to_string(h.rateHz) : "not known"},
        {"sense mode", std::to_string(info.senseMode)},
        {"ground-truth fingers", std::to_string(h.truthFingers)},
        {"calibration run", h.calibrationRun ? "yes" : "no"},
        {"source", h.source}};
    // Stored as an array of pairs because a JSON object of this library sorts its keys, which
    // would lose the row order.
    meta["header"] = nlohmann::json::array();
    for (const auto& [name, value] : headerRows) meta["header"].push_back({name, value});
    meta["settings"] = info.settings;
    meta["summary"] = info.summary;

    // The title is escaped for HTML and the JSON for its script element. The base64 text needs
    // neither, as its alphabet has no angle brackets.
    out << "<!DOCTYPE html>\n<html lang='en'><head><meta charset='utf-8'>\n"
        << "<meta name='viewport' content='width=device-width'>\n"
        << "<title>wren inspect: " << htmlEscape(info.title) << "</title>\n<style>" << kInspectStyle
        << "</style></head><body>\n"
        << kInspectBody << "\n<script id='meta' type='application/json'>" << scriptSafe(meta.dump())
        << "</script>\n<script id='data' type='text/plain'>" << base64(packed)
        << "</script>\n<script>" << kInspectScript << "</script>\n"
        << "</body></html>\n";
    // A stream that has failed stays failed, so one test at the end covers all the writes above.
    return static_cast<bool>(out);
}

}  // namespace wren::tools
