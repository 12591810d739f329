// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The named-settings table behind --set and --profile.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Memory.h"
#include "MemoryFields.h"

namespace {

using wren::sim::MemoryField;
using wren::sim::MemorySetting;

// Needs a Memory singleton that nothing in this process has written to yet. The apply tests below
// store into the same object, so running them first in one process would make the defaults differ.
TEST(MemoryFields, EveryEntryDescribesItsFieldTruthfully) {
    // A fresh store holds the defaults the header declares; each entry must
    // repeat them, name one field, lie within its own range, and print a
    // default that parses back to itself.
    const Memory& fresh = *Memory::getInstance();
    std::set<std::string> names;
    std::set<const void*> fields;
    for (const MemoryField& f : wren::sim::memoryFields()) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(names.insert(f.name).second) << "duplicate name";
        // Comparing the two null checks for inequality demands that exactly one member pointer is
        // set, which isInt() then tells apart.
        EXPECT_NE(f.intField == nullptr, f.floatField == nullptr);
        // Applying the member pointer to the store gives the field's real address. As const void*,
        // int and float fields fit in one set, where a second name for the same field fails to
        // insert.
        const void* address = f.isInt() ? static_cast<const void*>(&(fresh.*f.intField))
                                        : static_cast<const void*>(&(fresh.*f.floatField));
        EXPECT_TRUE(fields.insert(address).second) << "two names for one field";
        EXPECT_LE(f.min, f.defaultValue);
        EXPECT_LE(f.defaultValue, f.max);
        // Float fields are compared after narrowing both sides, because a decimal such as 0.1 has
        // different values in float and double.
        if (f.isInt())
            EXPECT_EQ(f.read(fresh), f.defaultValue);
        else
            EXPECT_EQ(static_cast<float>(f.read(fresh)), static_cast<float>(f.defaultValue));
        EXPECT_NE(std::string(f.meaning), "");
        MemorySetting back;
        std::string error;
        ASSERT_TRUE(wren::sim::parseMemorySetting(std::string(f.name) + "=" + f.format(fresh),
                                                  &back, &error))
            << error;
        // Pointer identity, not equal contents: parsing and lookup must hand out entries of the
        // same table that memoryFields() returns, so that table may not be copied per call.
        EXPECT_EQ(back.field, &f);
        EXPECT_EQ(wren::sim::findMemoryField(f.name), &f);
    }
    for (const char* required : {"senseMode", "smoothTime", "smoothRadius", "areaMode", "areaLeft",
                                 "areaTop", "areaRight", "areaBottom"})
        EXPECT_EQ(names.count(required), 1u) << required;
    // Settings the file holds or the library drives itself are not for --set.
    for (const char* internal : {"MaxSize", "Split0", "framesPerPoll", "calibRequest", "calibDone"})
        EXPECT_EQ(wren::sim::findMemoryField(internal), nullptr) << internal;
}

TEST(MemoryFields, ParseAcceptsValuesInRangeAndNamesEveryFault) {
    // The accepted 0 and 1 show that the range includes its ends. nan and inf, which C number
    // parsing would take, are refused as numbers. The 20-digit value exceeds 64 bits and must be
    // reported as out of range instead of wrapping to something valid.
    const struct {
        const char* text;
        bool ok;
        const char* message;  // part of the error when !ok
    } cases[] = {
        {"smoothTime=0.5", true, ""},
        {"smoothTime=0", true, ""},
        {"smoothTime=1", true, ""},
        {"smoothTime=1e-1", true, ""},
        {"areaMode=2", true, ""},
        {"senseMode=1", true, ""},
        {"smoothTime", false, "is not NAME=VALUE"},
        {"smoothtime=0.5", false, "unknown setting \"smoothtime\""},
        {"=1", false, "unknown setting \"\""},
        {"Threshold=5", false, "unknown setting"},
        {"smoothTime=", false, "is not a number"},
        {"smoothTime=fast", false, "\"fast\" is not a number"},
        {"smoothTime=0.5x", false, "is not a number"},
        {"smoothTime=nan", false, "is not a number"},
        {"smoothTime=inf", false, "is not a number"},
        {"smoothTime=1.01", false, "out of range (0 to 1 poll periods)"},
        {"smoothTime=-0.1", false, "out of range"},
        {"areaMode=1.5", false, "not a whole number"},
        {"areaMode=3", false, "out of range (0 to 2)"},
        {"senseMode=0", false, "out of range"},
        {"senseMode=99999999999999999999", false, "out of range"},
        {"senseMode= 1", false, "not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemorySetting setting;
        std::string error;
        EXPECT_EQ(wren::sim::parseMemorySetting(c.text, &setting, &error), c.ok);
        if (c.ok) {
            EXPECT_NE(setting.field, nullptr);
        } else {
            // A substring match, so a row can pin the part of the message that matters and leave
            // the surrounding wording free.
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    std::string error;
    // The output pointer may be null here because a failed parse has no setting to deliver. The
    // result is ignored, as the case for unknown names above already covers it.
    wren::sim::parseMemorySetting("bogus=1", nullptr, &error);
    EXPECT_NE(error.find("smoothRadius"), std::string::npos) << "lists the known names: " << error;
}

TEST(MemoryFields, ApplyStoresTheValueAsTheFieldsType) {
    Memory& memory = *Memory::getInstance();
    MemorySetting radius;
    MemorySetting mode;
    ASSERT_TRUE(wren::sim::parseMemorySetting("smoothRadius=0.1", &radius, nullptr));
    ASSERT_TRUE(wren::sim::parseMemorySetting("areaMode=2", &mode, nullptr));
    wren::sim::applyMemorySettings({radius, mode}, memory);
    // Exact equality holds because the parsed value is narrowed to float on storing, as 0.1f is.
    // The setting's own text still prints 0.1, without float's extra digits.
    EXPECT_EQ(memory.smoothRadius, 0.1f);
    EXPECT_EQ(memory.areaMode, 2);
    EXPECT_EQ(radius.text(), "smoothRadius=0.1");
    EXPECT_EQ(mode.text(), "areaMode=2");
}

TEST(MemoryFields, ProfilesResolveBeforeSetsAndLaterSetsWin) {
    std::vector<MemorySetting> settings;
    std::string error;
    ASSERT_TRUE(wren::sim::resolveMemorySettings(
        "", {"smoothTime=0.1", "areaMode=1", "smoothTime=0.3"}, &settings, &error));
    // Both smoothTime entries are kept rather than merged. Applying them in order makes 0.3
    // overwrite 0.1.
    ASSERT_EQ(settings.size(), 3u);
    Memory& memory = *Memory::getInstance();
    wren::sim::applyMemorySettings(settings, memory);
    EXPECT_EQ(memory.smoothTime, 0.3f);
    EXPECT_EQ(memory.areaMode, 1);

    // Every profile resolves (its entries are checked like --set), and the
    // quality profile carries all of robust's settings, in front of its own.
    std::vector<MemorySetting> robust;
    std::vector<MemorySetting> quality;
    for (const auto& profile : wren::sim::memoryProfiles())
        EXPECT_TRUE(wren::sim::resolveMemorySettings(profile.name, {}, &settings, &error))
            << profile.name << ": " << error;
    ASSERT_TRUE(wren::sim::resolveMemorySettings("robust", {}, &robust, &error));
    ASSERT_TRUE(wren::sim::resolveMemorySettings("quality", {}, &quality, &error));
    // Guards the indexing of quality in the loop below, which checks that robust's settings form
    // its leading part in the same order.
    ASSERT_LE(robust.size(), quality.size());
    for (std::size_t i = 0; i < robust.size(); ++i) EXPECT_EQ(quality[i].text(), robust[i].text());

    ASSERT_TRUE(
        wren::sim::resolveMemorySettings("quality", {"smoothTime=0.05"}, &settings, &error));
    // An explicit setting lands behind the profile's, and since later entries overwrite earlier
    // ones when applied, it wins.
    EXPECT_EQ(settings.back().text(), "smoothTime=0.05");

    EXPECT_FALSE(wren::sim::resolveMemorySettings("fastest", {}, &settings, &error));
    // The expected text stops after "quality" with no closing bracket, so further profiles can be
    // listed without breaking this check.
    EXPECT_NE(error.find("unknown profile \"fastest\" (known: robust, quality"), std::string::npos)
        << error;
    // The profile is valid, but smoothTime ends at 1, so the 2 makes the whole call fail.
    EXPECT_FALSE(wren::sim::resolveMemorySettings("robust", {"smoothTime=2"}, &settings, &error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

}  // namespace
