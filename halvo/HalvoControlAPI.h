/*
 * Gives a host the Halvo request set as one object that keeps no request state of its own. A slot
 * call enters through the IHalvoControlAPI table and reaches the controller through one of two
 * private helpers: Call for requests that answer with a bool, Correct for the long correction runs
 * that need a CorrectionControl around the controller. The access function handed to the
 * constructor leads to the same static controller that the connect and control interfaces use, so
 * what one interface changes in it is there for the others.
 */
#pragma once

#include "abi/HalvoControlAPI.h"
#include "halvo/CorrectionControl.h"
#include "halvo/CorrectionResult.h"
#include "remote/InterfaceCall.h"
#include "remote/MillingRemoteController.h"

#include <cstdint>

// The model object of the Halvo library: the Halvo machine's request set, each slot forwarded to the
// library's one controller, with small adapters where a slot's rule differs from the request method.
// Pointer arguments the slot needs, and negative counts and lengths, fail before any exchange.
// Constant data like the connect and control objects.
class HalvoControlAPI final : public IHalvoControlAPI
{
public:
    // Being constexpr lets the global instance be constinit, so it is ready before any code of the
    // library runs. It takes the access function, not a controller: a controller reference would
    // force the controller to be built when the library loads.
    constexpr explicit HalvoControlAPI(ControllerAccess<CMillingRemoteController> controller) noexcept
        : m_controller(controller)
    {
    }

    const char* GetVersion() noexcept override;
    bool SendFile(const char* path, const char* docName) noexcept override;
    bool WriteRaw(const void* data, int len) noexcept override;
    bool Send0004() noexcept override;
    // The bracketed sizes bind nobody at compile time: an array parameter is a plain pointer, so a
    // shorter array compiles and the caller must bring room for all 14 ints.
    bool GetStatusBlock(int block[14]) noexcept override;
    bool Get0248(int* a, int* b) noexcept override;
    bool GetCurrentPosition(int pos[6]) noexcept override;
    bool Get0252(int values[6]) noexcept override;
    bool Get0253(int values[6]) noexcept override;
    bool Set0258(int value) noexcept override;
    bool GetLimits(int lower[6], int upper[6]) noexcept override;
    bool Get34F6(int values[6]) noexcept override;
    bool Get34F7(int values[6]) noexcept override;
    // The array is const here because it carries values in; in the Get slots the same shape is the
    // output buffer.
    bool Set0260(const int values[6], int word) noexcept override;
    bool Set0262(const int values[6], int word) noexcept override;
    bool Move(const int target[6], int speed) noexcept override;
    bool Scan(const int target[6], int speed1, int speed2) noexcept override;
    // Two outputs and a bool: the return value tells whether the slot succeeded, apart from what
    // is written to result.
    bool GetScanResult(int* result, int values[6]) noexcept override;
    bool Send0291() noexcept override;
    bool Send3A10() noexcept override;
    bool Send0270(int flag) noexcept override;
    bool Send0272() noexcept override;
    bool Send0273() noexcept override;
    bool Send0276Value2() noexcept override;
    bool Send0276Value3() noexcept override;
    bool Send0276Value255() noexcept override;
    bool Send0279() noexcept override;
    // Each correction runs one CorrectionControl to its end on the caller's thread; without a
    // controller it ends at once with CORRECTION_RESULT_UNKNOWN.
    int ExecuteMagazineCorrection(const char* iniPath, const char* logPath, int kind, CorrectionCallback callback,
                                  std::intptr_t userData, int clearMagazineData) noexcept override;
    int ExecuteRotaryAxisCorrection(const char* iniPath, const char* logPath, int kind, CorrectionCallback callback,
                                    std::intptr_t userData, int setOriginY, int resetOriginA,
                                    int clearRotaryData) noexcept override;
    // The four trailing switches are plain ints, so a swapped pair compiles unnoticed.
    // clearMagazineData stands between resetOriginA and clearRotaryData, which
    // ExecuteRotaryAxisCorrection takes side by side.
    int ExecuteTotalCorrection(const char* iniPath, const char* logPath, int kind, CorrectionCallback callback,
                               std::intptr_t userData, int setOriginY, int resetOriginA, int clearMagazineData,
                               int clearRotaryData) noexcept override;
    bool Get0280(int ratios[6]) noexcept override;
    bool Set0281(const int ratios[6]) noexcept override;
    bool Get0284(int values[6]) noexcept override;
    bool Set0285(const int values[6]) noexcept override;
    bool Send3FFF() noexcept override;
    bool Get3FFE(int values[3]) noexcept override;
    bool Get3FD5(int values[6]) noexcept override;
    // Six values by position, where Get3FD5 fills an array; there is no pointer to check, but the
    // order is the caller's to keep.
    bool Set3FD6(int v0, int v1, int v2, int v3, int v4, int v5) noexcept override;
    bool Get3FF8(int first[3], int second[3]) noexcept override;
    bool Set3FF9(const int first[3], const int second[3]) noexcept override;
    bool Get3FF6(int first[3], int second[3]) noexcept override;
    bool Set3FF7(const int first[3], const int second[3]) noexcept override;
    bool Get3FFC(int first[3], int second[3]) noexcept override;
    bool Set3FFD(const int first[3], const int second[3]) noexcept override;
    bool Get3FFA(int first[3], int second[3]) noexcept override;
    bool Set3FFB(const int first[3], const int second[3]) noexcept override;
    bool Get3FF2(int* a, int* b, int* c) noexcept override;
    bool Set3FF3(int a, int b, int c) noexcept override;
    bool Get3FF4(int* a, int* b, int* c) noexcept override;
    bool Set3FF5(int a, int b, int c) noexcept override;
    bool Get3FF0(int* value) noexcept override;
    bool Set3FF1(int value) noexcept override;
    bool Get3FEE(int* value) noexcept override;
    bool Set3FEF(int value) noexcept override;
    bool Get3FE6(int* value) noexcept override;
    bool Set3FE7(int value) noexcept override;
    // In this pair the getter has the higher number, while in the neighbouring pairs the setter
    // has it; mind this when adding or matching slots.
    bool Get3FE9(int* value) noexcept override;
    bool Set3FE8(int value) noexcept override;
    bool Get3FE3(int values[3]) noexcept override;
    bool Set3FE4(const int values[3]) noexcept override;
    bool Send3FE2() noexcept override;
    bool Get3FE1(int values[3]) noexcept override;
    // With an int result and no output parameter, a failure can only show as a value of that int,
    // so a caller cannot treat the result as a plain true or false.
    int Get3A11() noexcept override;
    bool Set3A12(int value) noexcept override;
    bool Set029A(int value) noexcept override;
    bool Send029B() noexcept override;
    int GetString02C0(char* buf, int len) noexcept override;
    bool Get02C3(short* a, short* b) noexcept override;
    bool Send02C4() noexcept override;
    bool Get02C8(short* a, short* b) noexcept override;
    bool Get0327(int* value) noexcept override;
    bool Send0337() noexcept override;
    int Get3000() noexcept override;
    int Get3001() noexcept override;
    bool Set3002(int value) noexcept override;
    bool Get3003(int* a, int* b) noexcept override;
    bool Set3004(int value) noexcept override;
    int Get3005() noexcept override;
    bool Set3006(int value) noexcept override;
    bool Send3007() noexcept override;
    // values is declared with four elements yet count comes separately, so both limits matter: a
    // count above 4 would go past the declared size.
    bool Get3008(int values[4], int count) noexcept override;
    bool Set3FED(int flag) noexcept override;
    bool Send3FE5() noexcept override;
    bool Get3A01(int* value) noexcept override;
    int Get3100() noexcept override;
    bool Set3101(int value) noexcept override;
    bool GetOrigin(int rec[6]) noexcept override;
    bool SetOrigin(const int rec[6]) noexcept override;
    bool Get3200(int* a, int* b, int* c) noexcept override;
    bool Set3201(int a, int b, int c) noexcept override;
    bool GetExternalOffset(int rec[6]) noexcept override;
    bool SetExternalOffset(const int rec[6]) noexcept override;
    bool GetWorkOffset(int n, int rec[6]) noexcept override;
    bool SetWorkOffset(int n, const int rec[6]) noexcept override;
    bool GetExtendedWorkOffset(int n, int rec[6]) noexcept override;
    bool SetExtendedWorkOffset(int n, const int rec[6]) noexcept override;
    bool Set3469(int flag) noexcept override;
    bool Get346B(int n, int* value) noexcept override;
    bool Set347B(int n, int value) noexcept override;
    bool Set3500(int value) noexcept override;
    bool Set3501(int a, int b) noexcept override;
    bool Set3502(int a, int b, int c) noexcept override;
    bool Get3600(int n, int values[3]) noexcept override;
    bool Set3640(int n, int a, int b, int c) noexcept override;
    bool Set3680(int value) noexcept override;
    bool Set3681(int flag) noexcept override;
    bool Get3682(int* value) noexcept override;
    bool Set3683(int value) noexcept override;
    int Get3684() noexcept override;
    bool Get3684Entry(int n, int* first, int* second) noexcept override;
    bool Set36C4Entry(int n, int first, int second) noexcept override;
    // maxCount is the room in values; SetList3DFF takes the number of entries to send in the same
    // place.
    bool GetList3CFF(int n, int* head, int* values, int maxCount) noexcept override;
    bool SetList3DFF(int n, int head, const int* values, int count) noexcept override;
    bool GetString3AFF(int n, char* buf, int len) noexcept override;
    bool SetString3BFF(int n, const char* text) noexcept override;
    // A buffer of two levels comes with a single count, so the signature leaves one of its two
    // dimensions unstated.
    bool GetBits3F00(char** rows, int count) noexcept override;
    bool GetBits3F01(char** rows, int count) noexcept override;
    bool Get3F04(int* value) noexcept override;
    bool Get3F02(int* value) noexcept override;
    bool Get3F03(int* value) noexcept override;
    int Get02A3() noexcept override;
    int Get02A4() noexcept override;
    int Get02A5() noexcept override;
    bool Get3504(int* value) noexcept override;
    bool Set3505(int value) noexcept override;
    // The one slot that writes a bool; the other single-value getters write an int or a short, so
    // its adapter cannot share their output type.
    bool Get3506(bool* value) noexcept override;
    bool Set3507(int flag) noexcept override;
    bool Get3FDC(int* value) noexcept override;
    bool Set3FDD(int value) noexcept override;
    bool Send3FDA() noexcept override;
    bool Send3FD9() noexcept override;
    bool Get3FD8(int* value) noexcept override;
    bool Send3FD7() noexcept override;
    bool Send3FE0() noexcept override;
    bool Set3FDF(int value) noexcept override;
    // An integer of pointer width lets a window handle pass through the interface without naming a
    // window type.
    bool UseSimulator(std::uintptr_t notifyWindow) noexcept override;
    bool GetRecordByType(int type, int rec[6]) noexcept override;
    bool SetRecordByType(int type, const int rec[6]) noexcept override;

private:
    // Runs body on the controller and returns its answer, with false as the answer when there is
    // no controller to run it on. The result type is bool, so a slot that returns an int or a
    // string needs its own fallback: a count of 5 sent through here would come back as true.
    template <class TBody>
    bool Call(TBody&& body) noexcept
    {
        return InterfaceCall::Run(m_controller, false, body);
    }

    // One correction run on the controller, built and gone within the call.
    template <class TBody>
    int Correct(TBody&& body) noexcept
    {
        // The cast makes the fallback the same type as the int that body returns, rather than the
        // enumeration's own type.
        return InterfaceCall::Run(m_controller, static_cast<int>(CORRECTION_RESULT_UNKNOWN), [&](CMillingRemoteController& c) {
            CorrectionControl run(c);
            // The int is taken before run is destroyed at the end of this lambda, so body must not
            // keep a reference to run or hand one out.
            return body(run);
        });
    }

    // How to reach the controller, not the controller itself. A null from the access function is
    // therefore not stored here, and a later call can still find a controller that could not be
    // built before.
    ControllerAccess<CMillingRemoteController> m_controller;
};
