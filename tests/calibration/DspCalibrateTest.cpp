// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The calibration engine: the matrix from the stored references, the
// orientation code, and the three-point capture driven through push() and
// PollSlow() as the capture stage and the slow clock drive it, observed the
// way the host observes it through getCalibrateData().
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "DspCalibrate.h"
#include "DspLib.h"
#include "Memory.h"
#include "PointerAB.h"
#include "PointerXY.h"
#include "TempSettings.h"

namespace {

struct Point2 {
    float a;
    float b;
};

struct References {
    Point2 tl, tr, bl;
};

// The built-in references: sensor and screen points coincide.
const References kDefaults{{0.1f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}};
// Sensor points equal to the screen points with A and B swapped.
const References kSwapped{{0.1f, 0.1f}, {0.1f, 0.9f}, {0.9f, 0.1f}};

const Point2 kScreenTL{0.1f, 0.1f};
const Point2 kScreenTR{0.9f, 0.1f};
const Point2 kScreenBL{0.1f, 0.9f};

constexpr int kUntouched = 0xEE;
using HostData = std::array<int, 3>;

void storeSensorReferences(References const& r) {
    Memory* memory = Memory::getInstance();
    memory->Calib_Ref_TL_SA = r.tl.a;
    memory->Calib_Ref_TL_SB = r.tl.b;
    memory->Calib_Ref_TR_SA = r.tr.a;
    memory->Calib_Ref_TR_SB = r.tr.b;
    memory->Calib_Ref_BL_SA = r.bl.a;
    memory->Calib_Ref_BL_SB = r.bl.b;
}

PointerAB pointer(int state, float a, float b) {
    PointerAB p;
    p.init(state, a, b);
    return p;
}

PointerXY map(float a, float b, int state = 2) {
    PointerXY out;
    DspCalibrate::getInstance()->Map(pointer(state, a, b), out);
    return out;
}

void expectMapsTo(Point2 sensor, Point2 screen, double tolerance = 1e-5) {
    const PointerXY out = map(sensor.a, sensor.b);
    EXPECT_NEAR(out.x, screen.a, tolerance) << "sensor " << sensor.a << ", " << sensor.b;
    EXPECT_NEAR(out.y, screen.b, tolerance) << "sensor " << sensor.a << ", " << sensor.b;
}

// Resets the store's calibration fields so that each case starts from the
// built-in sensor and screen references with no handshake pending.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        memory = Memory::getInstance();
        engine = DspCalibrate::getInstance();
        storeSensorReferences(kDefaults);
        memory->Calib_Ref_TL_SX = kScreenTL.a;
        memory->Calib_Ref_TL_SY = kScreenTL.b;
        memory->Calib_Ref_TR_SX = kScreenTR.a;
        memory->Calib_Ref_TR_SY = kScreenTR.b;
        memory->Calib_Ref_BL_SX = kScreenBL.a;
        memory->Calib_Ref_BL_SY = kScreenBL.b;
        memory->calibRequest = 0;
        memory->calibStop = 0;
        memory->calibDone = 0;
        engine->Calibrate();
    }

    Memory* memory = nullptr;
    DspCalibrate* engine = nullptr;
};

}  // namespace

TEST(DspCalibrateConstruction, StartsIdleWithIdentity) {
    const DspCalibrate fresh;
    EXPECT_EQ(fresh.GetSM(), 0);
    EXPECT_EQ(fresh.GetOrient(), 0);
    PointerXY out;
    fresh.Map(pointer(1, 0.3f, 0.7f), out);
    EXPECT_EQ(out.x, 0.3f);
    EXPECT_EQ(out.y, 0.7f);
    EXPECT_EQ(out.state, 1);
    EXPECT_EQ(out.reportState, 1);
}

TEST_F(EngineTest, DefaultReferencesGiveTheIdentity) {
    EXPECT_EQ(engine->GetSM(), 0);
    EXPECT_TRUE(engine->IsIdle());
    EXPECT_FALSE(engine->IsCalibrated());
    EXPECT_EQ(engine->GetOrient(), 3);
    for (float a : {0.0f, 0.1f, 0.37f, 0.9f, 1.0f}) {
        for (float b : {0.0f, 0.25f, 0.5f, 0.9f}) expectMapsTo({a, b}, {a, b}, 1e-6);
    }
    engine->PostRead();
    EXPECT_EQ(engine->GetSM(), 0);
}

TEST_F(EngineTest, MapCopiesTheStateIntoBothStateFields) {
    for (int state : {0, 1, 2}) {
        const PointerXY out = map(0.4f, 0.6f, state);
        EXPECT_EQ(out.state, state);
        EXPECT_EQ(out.reportState, state);
    }
}

struct OrientationCase {
    const char* name;
    References sensor;
    int state;
    int orientation;
};

class OrientationTest : public EngineTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationTest, MatrixTakesEachReferenceToItsScreenPoint) {
    const OrientationCase& c = GetParam();
    storeSensorReferences(c.sensor);
    engine->Calibrate();
    EXPECT_EQ(engine->GetSM(), c.state);
    EXPECT_EQ(engine->IsCalibrated(), c.state == 1);
    EXPECT_EQ(engine->GetOrient(), c.orientation);
    expectMapsTo(c.sensor.tl, kScreenTL);
    expectMapsTo(c.sensor.tr, kScreenTR);
    expectMapsTo(c.sensor.bl, kScreenBL);
    engine->PostRead();
    EXPECT_EQ(engine->GetSM(), c.state);
}

// The screen's left edge (TL to BL) runs along A for codes 1 and 2 and along B
// for 3 and 4; odd codes grow downwards.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OrientationTest,
    ::testing::Values(OrientationCase{"Defaults", kDefaults, 0, 3},
                      OrientationCase{"Swapped", kSwapped, 1, 1},
                      OrientationCase{"AUpwards", {{0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.1f}}, 1, 2},
                      OrientationCase{"BUpwards", {{0.1f, 0.9f}, {0.9f, 0.9f}, {0.1f, 0.1f}}, 1, 4},
                      OrientationCase{
                          "Skewed", {{0.12f, 0.08f}, {0.85f, 0.15f}, {0.2f, 0.93f}}, 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Screen corners at exact binary values and a sensor square turned by 45
// degrees: every matrix element is a power-of-two fraction, so the screen's
// left edge changes A and B by exactly the same amount and the tie goes to B.
TEST_F(EngineTest, OrientationTieGoesToLineB) {
    memory->Calib_Ref_TL_SX = 0.0f;
    memory->Calib_Ref_TL_SY = 0.0f;
    memory->Calib_Ref_TR_SX = 1.0f;
    memory->Calib_Ref_TR_SY = 0.0f;
    memory->Calib_Ref_BL_SX = 0.0f;
    memory->Calib_Ref_BL_SY = 1.0f;
    storeSensorReferences({{0.5f, 0.25f}, {0.75f, 0.5f}, {0.25f, 0.5f}});
    engine->Calibrate();
    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_EQ(engine->GetOrient(), 3);  // B grows from TL (0.25) to BL (0.5)
    expectMapsTo({0.5f, 0.25f}, {0.0f, 0.0f}, 0.0);
    expectMapsTo({0.75f, 0.5f}, {1.0f, 0.0f}, 0.0);
    expectMapsTo({0.25f, 0.5f}, {0.0f, 1.0f}, 0.0);
}

TEST_F(EngineTest, SwappedReferencesSwapTheAxes) {
    storeSensorReferences(kSwapped);
    engine->Calibrate();
    for (float a : {0.0f, 0.3f, 0.8f}) {
        for (float b : {0.2f, 0.6f, 1.0f}) expectMapsTo({a, b}, {b, a});
    }
}

TEST_F(EngineTest, IdenticalSensorPointsGiveTheZeroMatrix) {
    storeSensorReferences({{0.3f, 0.6f}, {0.3f, 0.6f}, {0.3f, 0.6f}});
    engine->Calibrate();
    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_EQ(engine->GetOrient(), 4);
    for (Point2 p : {Point2{0.3f, 0.6f}, Point2{0.0f, 0.0f}, Point2{0.9f, 0.2f}}) {
        const PointerXY out = map(p.a, p.b);
        EXPECT_EQ(out.x, 0.0f);
        EXPECT_EQ(out.y, 0.0f);
    }
}

TEST_F(EngineTest, CollinearSensorPointsMapToFiniteValues) {
    storeSensorReferences({{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.9f}});
    engine->Calibrate();
    EXPECT_EQ(engine->GetSM(), 1);
    const PointerXY out = map(0.3f, 0.7f);
    EXPECT_TRUE(std::isfinite(out.x));
    EXPECT_TRUE(std::isfinite(out.y));
}

TEST_F(EngineTest, InvalidStateFallsBackToIdle) {
    for (int bad : {5, -1}) {
        engine->SetSM(bad);
        EXPECT_FALSE(engine->IsIdle());
        EXPECT_FALSE(engine->IsPress());
        memory->calibRequest = 1;
        engine->PollSlow();  // not idle: the request is dropped
        EXPECT_EQ(memory->calibRequest, 0);
        engine->push(pointer(2, 0.2f, 0.2f));
        EXPECT_EQ(engine->GetSM(), 0);
        engine->push(pointer(2, 0.2f, 0.2f));
        EXPECT_EQ(engine->GetSM(), 0);
    }
}

namespace {

// Stable samples scattered around one target, summed in float the way an
// area sums them, so the expected reference is the engine's own figure.
class TargetTouch {
  public:
    explicit TargetTouch(Point2 centre) : centre(centre) {}

    void pushStable() {
        const float a = centre.a + kJitter[n % 5];
        const float b = centre.b + kJitter[(n + 2) % 5];
        if (n < DspCalibrate::TARGETSAMPLES) {
            sumA += a;
            sumB += b;
        }
        ++n;
        DspCalibrate::getInstance()->push(pointer(2, a, b));
    }
    float meanA() const { return sumA / static_cast<float>(DspCalibrate::TARGETSAMPLES); }
    float meanB() const { return sumB / static_cast<float>(DspCalibrate::TARGETSAMPLES); }
    Point2 mean() const { return {meanA(), meanB()}; }

  private:
    static constexpr float kJitter[5] = {0.0f, 0.003f, -0.002f, 0.001f, -0.004f};
    Point2 centre;
    int n = 0;
    float sumA = 0.0f;
    float sumB = 0.0f;
};

void pushRepeated(int state, Point2 p, int times) {
    for (int i = 0; i < times; ++i) DspCalibrate::getInstance()->push(pointer(state, p.a, p.b));
}

// Drives the engine as the library does while the host watches through the
// facade: the host's calls on DspLib, the capture stage's push(), the slow
// poll's PollSlow().
class CaptureTest : public EngineTest {
  protected:
    void SetUp() override {
        lib = DspLib::getInstance();
        EngineTest::SetUp();
    }

    // Host asks, the slow poll takes the request up, the next pointer starts.
    void startCapture() {
        lib->startCalibrate();
        engine->PollSlow();
        EXPECT_EQ(memory->calibRequest, 0);
        engine->push(pointer(0, 0.5f, 0.5f));
        ASSERT_EQ(engine->GetSM(), 2);
    }

    // Captures a target with exactly 101 stable samples.
    void captureTarget(TargetTouch& touch) {
        for (int i = 0; i < DspCalibrate::TARGETSAMPLES; ++i) touch.pushStable();
    }

    HostData hostData() const {
        unsigned char out[3] = {kUntouched, kUntouched, kUntouched};
        lib->getCalibrateData(out);
        return {out[0], out[1], out[2]};
    }

    DspLib* lib = nullptr;
};

}  // namespace

TEST_F(CaptureTest, StartPointerIsNotSampledAndStaleStopIsIgnored) {
    memory->calibStop = 1;
    engine->PollSlow();  // idle: cleared without effect
    EXPECT_EQ(memory->calibStop, 0);
    lib->startCalibrate();
    engine->PollSlow();
    EXPECT_EQ(engine->GetSM(), 0);  // the start waits for the next pointer
    engine->push(pointer(2, 0.2f, 0.2f));
    EXPECT_EQ(engine->GetSM(), 2);
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    engine->push(pointer(2, 0.2f, 0.2f));
    EXPECT_EQ(hostData(), (HostData{0, 1, 0}));
}

// TL in quadrant 2 locks quadrant 1, TR goes to quadrant 0 and BL to the one
// left, quadrant 3.
TEST_F(CaptureTest, WholeCaptureReachesANewMatrix) {
    TargetTouch tl({0.85f, 0.15f});
    TargetTouch tr({0.15f, 0.2f});
    TargetTouch bl({0.8f, 0.85f});
    const Point2 quadrant1{0.2f, 0.8f};

    startCapture();
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    for (int k = 1; k <= 100; ++k) {
        tl.pushStable();
        ASSERT_EQ(hostData(), (HostData{0, k, 0})) << "TL sample " << k;
    }
    // Fewer samples elsewhere and unstable pointers leave the lead alone.
    pushRepeated(2, {0.15f, 0.2f}, 5);
    pushRepeated(0, {0.85f, 0.15f}, 5);
    EXPECT_EQ(hostData(), (HostData{0, 100, 0}));
    tl.pushStable();
    EXPECT_EQ(engine->GetSM(), 3);
    EXPECT_EQ(hostData(), (HostData{1, 1, 0}));
    EXPECT_EQ(memory->Calib_Ref_TL_SA, tl.meanA());
    EXPECT_EQ(memory->Calib_Ref_TL_SB, tl.meanB());
    expectMapsTo({0.85f, 0.15f}, {0.85f, 0.15f}, 1e-6);  // old matrix until the end

    // The used quadrant and the one diagonally opposite are locked.
    pushRepeated(2, quadrant1, 150);
    pushRepeated(2, {0.85f, 0.15f}, 150);
    EXPECT_EQ(engine->GetSM(), 3);
    EXPECT_EQ(hostData(), (HostData{1, 1, 0}));
    for (int k = 1; k <= 100; ++k) {
        tr.pushStable();
        engine->push(pointer(0, 0.15f, 0.2f));
        ASSERT_EQ(hostData(), (HostData{1, k, 0})) << "TR sample " << k;
    }
    tr.pushStable();
    EXPECT_EQ(engine->GetSM(), 4);
    EXPECT_EQ(hostData(), (HostData{2, 1, 0}));
    EXPECT_EQ(memory->Calib_Ref_TR_SA, tr.meanA());
    EXPECT_EQ(memory->Calib_Ref_TR_SB, tr.meanB());

    pushRepeated(2, {0.15f, 0.2f}, 150);
    pushRepeated(2, quadrant1, 150);
    EXPECT_EQ(hostData(), (HostData{2, 1, 0}));
    for (int k = 1; k <= 100; ++k) {
        bl.pushStable();
        ASSERT_EQ(hostData(), (HostData{2, k, 0})) << "BL sample " << k;
    }
    bl.pushStable();
    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_FALSE(engine->WasCancelled());
    EXPECT_EQ(memory->calibDone, 1);
    EXPECT_EQ(memory->calibCountTL, 0);
    EXPECT_EQ(memory->calibCountTR, 0);
    EXPECT_EQ(memory->calibCountBL, 0);
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 1}));
    EXPECT_EQ(memory->Calib_Ref_BL_SA, bl.meanA());
    EXPECT_EQ(memory->Calib_Ref_BL_SB, bl.meanB());
    expectMapsTo(tl.mean(), kScreenTL);
    expectMapsTo(tr.mean(), kScreenTR);
    expectMapsTo(bl.mean(), kScreenBL);

    // Done stays raised until the host stops; stopping keeps the new matrix.
    pushRepeated(2, {0.85f, 0.15f}, 200);
    EXPECT_EQ(memory->calibDone, 1);
    lib->stopCalibrate();
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    engine->PollSlow();
    EXPECT_EQ(memory->calibStop, 0);
    EXPECT_EQ(engine->GetSM(), 1);
    expectMapsTo(tl.mean(), kScreenTL);
    char line[64];
    std::snprintf(line, sizeof line, "Calib_Ref_BL_SB=%f\n", static_cast<double>(bl.meanB()));
    EXPECT_NE(TempSettings::readSettingsFile().find(line), std::string::npos);
}

TEST_F(CaptureTest, CentreGestureCancelsAndRestoresTheMatrix) {
    storeSensorReferences(kSwapped);
    engine->Calibrate();
    ASSERT_EQ(engine->GetSM(), 1);

    startCapture();
    EXPECT_TRUE(engine->IsPress());
    TargetTouch tl({0.2f, 0.2f});
    captureTarget(tl);
    ASSERT_EQ(engine->GetSM(), 3);
    TargetTouch tr({0.8f, 0.2f});
    for (int i = 0; i < 20; ++i) tr.pushStable();
    // (0.45, 0.55) also lies in the free quadrant 1, but the centre takes it.
    pushRepeated(2, {0.45f, 0.55f}, 100);
    EXPECT_EQ(hostData(), (HostData{1, 20, 0}));
    pushRepeated(2, {0.45f, 0.55f}, 1);  // the 101st: cancels at the next pointer
    EXPECT_EQ(engine->GetSM(), 3);
    EXPECT_EQ(hostData(), (HostData{1, 20, 0}));
    EXPECT_FALSE(engine->WasCancelled());
    engine->push(pointer(0, 0.5f, 0.5f));

    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_FALSE(engine->IsPress());
    EXPECT_TRUE(engine->WasCancelled());
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    EXPECT_EQ(memory->calibDone, 0);
    EXPECT_EQ(engine->GetOrient(), 1);
    expectMapsTo({0.3f, 0.7f}, {0.7f, 0.3f});
    EXPECT_EQ(memory->Calib_Ref_TL_SA, tl.meanA());  // what was captured stays stored

    // A new capture starts with every area empty and unlocked, and is not
    // cancelled.
    startCapture();
    EXPECT_FALSE(engine->WasCancelled());
    pushRepeated(2, {0.8f, 0.8f}, 1);  // quadrant 3, locked in the cancelled run
    EXPECT_EQ(hostData(), (HostData{0, 1, 0}));
}

TEST_F(CaptureTest, HundredCentreSamplesDoNotCancel) {
    startCapture();
    pushRepeated(2, {0.5f, 0.5f}, 100);
    pushRepeated(0, {0.5f, 0.5f}, 50);
    EXPECT_EQ(engine->GetSM(), 2);
    pushRepeated(2, {0.2f, 0.2f}, 3);
    EXPECT_EQ(hostData(), (HostData{0, 3, 0}));
}

TEST_F(CaptureTest, StartDuringCaptureIsIgnored) {
    startCapture();
    pushRepeated(2, {0.2f, 0.8f}, 40);
    lib->startCalibrate();
    engine->PollSlow();
    EXPECT_EQ(memory->calibRequest, 0);
    pushRepeated(2, {0.2f, 0.8f}, 1);
    EXPECT_EQ(engine->GetSM(), 2);
    EXPECT_EQ(hostData(), (HostData{0, 41, 0}));
}

TEST_F(CaptureTest, StopBeforeThePollCancelsThePendingStart) {
    lib->startCalibrate();
    lib->stopCalibrate();
    engine->PollSlow();
    EXPECT_EQ(memory->calibRequest, 0);
    EXPECT_EQ(memory->calibStop, 0);
    pushRepeated(2, {0.2f, 0.2f}, 150);
    EXPECT_TRUE(engine->IsIdle());
    EXPECT_EQ(memory->calibCountTL, 0);
    EXPECT_EQ(memory->calibDone, 0);
}

TEST_F(CaptureTest, StopDuringCaptureCalibratesWithWhatIsStored) {
    startCapture();
    TargetTouch tl({0.14f, 0.13f});
    captureTarget(tl);
    ASSERT_EQ(engine->GetSM(), 3);
    pushRepeated(2, {0.85f, 0.15f}, 30);
    EXPECT_EQ(hostData(), (HostData{1, 30, 0}));

    lib->stopCalibrate();
    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_FALSE(engine->WasCancelled());  // the host ended it: not a cancel
    EXPECT_EQ(memory->calibDone, 0);
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    expectMapsTo(tl.mean(), kScreenTL);
    expectMapsTo(kDefaults.tr, kScreenTR);
    expectMapsTo(kDefaults.bl, kScreenBL);

    EXPECT_EQ(memory->calibStop, 1);
    engine->PollSlow();  // idle by now: cleared without effect
    EXPECT_EQ(memory->calibStop, 0);
    pushRepeated(2, {0.85f, 0.15f}, 200);
    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    char line[64];
    std::snprintf(line, sizeof line, "Calib_Ref_TL_SA=%f\n", static_cast<double>(tl.meanA()));
    EXPECT_NE(TempSettings::readSettingsFile().find(line), std::string::npos);
}

TEST_F(CaptureTest, HostStopRequestCancelsAtTheNextPointer) {
    storeSensorReferences(kSwapped);
    engine->Calibrate();
    startCapture();
    pushRepeated(2, {0.2f, 0.2f}, 50);
    memory->calibStop = 1;  // a stop that reaches the engine before Calibrate()
    engine->PollSlow();
    EXPECT_EQ(memory->calibStop, 0);
    EXPECT_EQ(engine->GetSM(), 2);
    engine->push(pointer(2, 0.2f, 0.2f));
    EXPECT_EQ(engine->GetSM(), 1);
    EXPECT_TRUE(engine->WasCancelled());
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    expectMapsTo({0.3f, 0.7f}, {0.7f, 0.3f});
}

class HalfLineTest : public CaptureTest, public ::testing::WithParamInterface<Point2> {};

TEST_P(HalfLineTest, SampleOnAHalfLineFallsIntoNoQuadrant) {
    const Point2 p = GetParam();
    startCapture();
    pushRepeated(2, p, 150);
    EXPECT_EQ(engine->GetSM(), 2);
    EXPECT_EQ(hostData(), (HostData{kUntouched, kUntouched, 0}));
    pushRepeated(2, {0.2f, 0.2f}, 1);
    EXPECT_EQ(hostData(), (HostData{0, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Points, HalfLineTest,
                         ::testing::Values(Point2{0.5f, 0.2f}, Point2{0.5f, 0.8f},
                                           Point2{0.2f, 0.5f}, Point2{0.8f, 0.5f}));

TEST(DspCalibrateFacade, SetConfigRecomputesTheMatrix) {
    DspLib* lib = DspLib::getInstance();
    dspConfig config;
    lib->getConfig(&config);
    config.Calib_Ref_TL_SA = kSwapped.tl.a;
    config.Calib_Ref_TL_SB = kSwapped.tl.b;
    config.Calib_Ref_TR_SA = kSwapped.tr.a;
    config.Calib_Ref_TR_SB = kSwapped.tr.b;
    config.Calib_Ref_BL_SA = kSwapped.bl.a;
    config.Calib_Ref_BL_SB = kSwapped.bl.b;
    lib->setConfig(config);
    EXPECT_EQ(DspCalibrate::getInstance()->GetSM(), 1);
    EXPECT_EQ(DspCalibrate::getInstance()->GetOrient(), 1);
    expectMapsTo({0.3f, 0.7f}, {0.7f, 0.3f});
}

TEST(DspCalibrateFacade, ConstructionCalibratesFromTheSettingsFile) {
    if (DspLib::instance != nullptr) GTEST_SKIP() << "needs a process without a facade yet";
    TempSettings::writeSettingsFile(
        "Calib_Ref_TL_SA=0.100000\nCalib_Ref_TL_SB=0.100000\n"
        "Calib_Ref_TR_SA=0.100000\nCalib_Ref_TR_SB=0.900000\n"
        "Calib_Ref_BL_SA=0.900000\nCalib_Ref_BL_SB=0.100000\n");
    DspLib::getInstance();
    EXPECT_EQ(DspCalibrate::getInstance()->GetSM(), 1);
    expectMapsTo({0.3f, 0.7f}, {0.7f, 0.3f});
}
