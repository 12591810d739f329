// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// A host program built against the installed library. It calls every
// operation docs/api.md lists, so a gap between the list, the installed
// headers and what libwren.so exports fails to compile or to link here.
// The settings file is the one WREN_CONFIG names (a scratch path).
#include <wren/DspCalibrate.h>
#include <wren/DspLib.h>
#include <wren/DspSignalTap.h>
#include <wren/Memory.h>
#include <wren/ReportMT.h>
#include <wren/TimeUtil.h>
#include <wren/dspConfig.h>
#include <wren/dspOutData.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Scripted time in microseconds. readClock reports it and useClock moves it forward, so the
// elapsed time checked there is exact on any machine.
std::int64_t clockUs = 1780315200LL * 1000000LL;

// Splits clockUs into whole seconds and a remainder from 0 to 999999. After useClock adds 1500000,
// the result is 1780315201 seconds and 500000 microseconds.
void readClock(void*, std::int64_t* seconds, std::int64_t* microseconds) {
    *seconds = clockUs / 1000000;
    *microseconds = clockUs % 1000000;
}

int failures = 0;

// A failed check is printed and counted but does not stop the run, so later checks still report.
// main turns the count into the exit code.
void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

void useFacade() {
    DspLib* lib = DspLib::getInstance();
    check(lib != nullptr && DspLib::instance == lib, "DspLib::getInstance");
    check(lib->GetFrameSize() == 64, "DspLib::GetFrameSize after loading");
    check(DspLib::requiredBufferSize(20) == 30, "DspLib::requiredBufferSize");

    unsigned char frame[64];
    // A flat frame: with all 64 bytes equal no position stands out, and both process overloads are
    // expected to report no touch.
    std::memset(frame, 40, sizeof frame);
    dspOutData out = lib->process(frame, sizeof frame);
    check(out.touchCount == 0, "DspLib::process(frame, length)");
    out = lib->process(frame);
    check(out.touchCount == 0 && out.state1 == 0, "DspLib::process(frame)");
    // Nothing is checked after this call; it is here so that the signature has to compile and
    // link.
    lib->setOutData(1, 0.25f, 0.75f, 2, 0.0f, 0.0f, 0);

    dspConfig config;
    // The record is read in full, changed in one field and handed back, so the other settings go
    // back with the values they came with.
    lib->getConfig(&config);
    check(config.MaxSize == 64 && config.Split0 == 20, "DspLib::getConfig");
    config.Threshold = 12;
    lib->setConfig(config);
    check(Memory::getLastWriteError() == 0, "DspLib::setConfig wrote the settings file");
    check(Memory::getInstance()->Threshold == 12, "DspLib::setConfig stored the record");

    lib->startCalibrate();
    check(Memory::getInstance()->calibRequest == 1, "DspLib::startCalibrate");
    // The 7s are markers that tell written bytes from untouched ones: only the third is expected
    // to become 0.
    unsigned char progress[3] = {7, 7, 7};
    lib->getCalibrateData(progress);
    check(progress[0] == 7 && progress[1] == 7 && progress[2] == 0, "DspLib::getCalibrateData");
    lib->stopCalibrate();
    check(Memory::getLastWriteError() == 0, "DspLib::stopCalibrate wrote the settings file");
}

void useSettings() {
    Memory* memory = Memory::getInstance();
    check(memory == Memory::instance, "Memory::getInstance");
    const char* path = Memory::getFilePath();
    // The scratch path must contain "wrenconfig", or this check fails even though the library
    // works.
    check(path != nullptr && std::strstr(path, "wrenconfig") != nullptr, "Memory::getFilePath");
    check(memory->readFile(), "Memory::readFile");
    memory->loadConfig();
    check(memory->writeFile() && Memory::getLastWriteError() == 0, "Memory::writeFile");
    check(Memory::readInt("Split0=17", "Split0") == 17, "Memory::readInt");
    check(Memory::readFloat("Calib_Ref_TL_SA=0.5", "Calib_Ref_TL_SA") == 0.5f, "Memory::readFloat");
    // The null device takes the text, so only the writers' return values are tested here.
    std::FILE* sink = std::fopen("/dev/null", "wb");
    check(sink != nullptr && Memory::writeInt(sink, "Split0", 20) &&
              Memory::writeFloat(sink, "Calib_Ref_TL_SA", 0.1f),
          "Memory::writeInt and writeFloat");
    // The check above stops at a null sink before writing, but execution goes on, so the close
    // needs its own test.
    if (sink != nullptr) std::fclose(sink);
    // Hands back the path just read, so the setter is exercised with the same file name.
    Memory::setFilePath(path);
}

void useCalibration() {
    DspCalibrate* engine = DspCalibrate::getInstance();
    check(engine != nullptr && engine == DspCalibrate::instance, "DspCalibrate::getInstance");
    engine->PostRead();
    // The default references are the identity: not calibrated, left edge along B downwards.
    check(!engine->IsCalibrated(), "DspCalibrate::IsCalibrated");
    check(engine->GetOrient() == 3, "DspCalibrate::GetOrient");
    check(!engine->IsPress(), "DspCalibrate::IsPress");
    check(!engine->WasCancelled(), "DspCalibrate::WasCancelled");
}

void useReport() {
    ReportMT report;
    PointerXY first;
    PointerXY second;
    first.x = 0.5f;
    first.y = 0.25f;
    first.reportState = 2;
    report.SetVal(first, second);
    const unsigned char* record = report.GetVal();
    // Bytes 4 and 5 hold a 16-bit value, low byte first: 255 | 63 << 8 is 255 + 16128 = 16383.
    check(record[2] == 3 && (record[4] | record[5] << 8) == 16383, "ReportMT::SetVal");
    report.setMTData(2, 0, 1, 2);
    // Reads through the pointer fetched before setMTData, so it also requires that pointer to show
    // later changes: byte 2 goes from 3 to 0.
    check(record[14] == 2 && record[2] == 0, "ReportMT::setMTData");
}

void useSignalTap() {
    // Static, so the frame outlives this call while the library holds its address.
    static DspTapFrame tap;
    check(DspSignalTap::attach(&tap) && DspSignalTap::attached() == &tap, "DspSignalTap::attach");
    unsigned char frame[64];
    std::memset(frame, 40, sizeof frame);
    DspLib::getInstance()->process(frame, sizeof frame);
    check(tap.frames == 1 && tap.frameSize == 64, "DspSignalTap copies the frame");
    // Attaching null detaches the tap, so later frames no longer reach it.
    check(DspSignalTap::attach(nullptr) && DspSignalTap::attached() == nullptr,
          "DspSignalTap::attach(nullptr)");
}

void useClock() {
    TimeUtil::setTimeSource(&readClock, nullptr);
    const std::int64_t before = TimeUtil::currentTimeMillis();
    // 1500000 microseconds is 1500 ms, the difference expected from the two readings.
    clockUs += 1500000;
    check(TimeUtil::currentTimeMillis() - before == 1500, "TimeUtil::currentTimeMillis");
    check(TimeUtil::day == 0 && TimeUtil::curTime == TimeUtil::preTime, "TimeUtil statics");
}

}  // namespace

// useClock runs first because it installs readClock, which then stays in place for the other
// groups until the source is reset to null at the end.
int main() {
    useClock();
    useFacade();
    useSettings();
    useCalibration();
    useReport();
    useSignalTap();
    TimeUtil::setTimeSource(nullptr, nullptr);
    if (failures != 0) return 1;
    std::printf("consumer ok\n");
    return 0;
}
