// A control library for the binding's tests, built in variants (tests/binding/CMakeLists.txt): the
// Halvo or the Vesko model, with the right or a wrong version text, or without one of its exports.
// It records its loading and unloading in the file named by DRAVIK_FAKE_LIBRARY_LOG.
#include "abi/HalvoControlAPI.h"
#include "abi/RemoteConnectAPI.h"
#include "abi/VeskoControlAPI.h"
#include "tests/binding/FakeControlState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(FAKE_MODEL_VESKO)
// Goes into each line that Log writes, so that a log shared by both models tells them apart.
#define FAKE_MODEL_NAME "vesko"
using ModelInterface = IVeskoControlAPI;
#else
#define FAKE_MODEL_NAME "halvo"
using ModelInterface = IHalvoControlAPI;
#endif

namespace {

// The one state of the library, shared by both interfaces: they take their answers from it and
// count their calls in it, while a test changes it through the pointer from
// FakeControlLibraryState. It lives in the library's own data, so a pointer to it ends with the
// unload, and a new load starts with a new state.
FakeControlState g_state;

// Appends one line, such as "load halvo", and closes the file at once, so the event is written out
// when the call returns and another library can append after it. Without the variable, or when the
// file cannot be opened, the event is dropped and loading goes on, as tests that keep no log need.
void Log(const char* event)
{
    // Looked up at each call, so an unload is written to the file named at that moment, which can
    // differ from the one that took the load.
    const char* path = std::getenv("DRAVIK_FAKE_LIBRARY_LOG");
    if (!path)
        return;
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s %s\n", event, FAKE_MODEL_NAME);
        std::fclose(log);
    }
}

// Run by the dynamic loader while it loads the library, before any export can be called. Log uses
// only the C library and literals, so it does not depend on the objects of this file being
// constructed yet.
__attribute__((constructor)) void OnLoad()
{
    Log("load");
}

// Run when the loader really removes the library, or at the end of the process. Closing one of
// several handles does not run it, so a missing "unload" line can mean that a handle is still
// open.
__attribute__((destructor)) void OnUnload()
{
    Log("unload");
}

// The common body of the position and origin reads. On failure the target keeps what the caller
// had in it, so zeros seen after a failed read come from the caller's side and not from here.
bool ReadRecord(bool result, const int source[6], int target[6], int& count)
{
    // Counted before the result is looked at, so a read that is set to fail counts too: the
    // "origin fails" case expects originReads to be 1.
    ++count;
    if (result)
        std::memcpy(target, source, 6 * sizeof(int));
    return result;
}

// Holds no data of its own. What it answers and records is in g_state, so assigning a fresh
// FakeControlState resets it as well.
class CFakeConnect final : public IRemoteConnectAPI
{
public:
    // Fixed when the variant is built and not taken from g_state: a test reaches the state only
    // after the load, when the version has already been judged. A wrong version therefore needs a
    // library of its own.
    const char* GetVersion() noexcept override { return FAKE_CONNECT_VERSION; }
    bool Connect(const char* printerName) noexcept override
    {
        // Counts attempts, not open connections: with connectResult false, connects still becomes
        // 1, and the caller then has nothing to disconnect.
        ++g_state.connects;
        // The copy is needed because the caller's buffer need not outlive the call. snprintf stops
        // at the size of the array and always ends the text with a NUL. A null name is stored as
        // empty text, since a null argument for %s is undefined.
        std::snprintf(g_state.lastPrinter, sizeof g_state.lastPrinter, "%s", printerName ? printerName : "");
        return g_state.connectResult;
    }
    bool Disconnect() noexcept override
    {
        // Succeeds whether or not a connection is open, so a test has to compare this counter with
        // connects to find a connection left open or closed twice.
        ++g_state.disconnects;
        return true;
    }
    // Nothing else is used by the program.
    bool Reconnect() noexcept override { return false; }
    bool IsDeviceAlive() noexcept override { return false; }
    // Functions that return an int answer -1 as their failure, because 0 could be read as a valid
    // but empty list.
    int EnumeratePrinters() noexcept override { return -1; }
    const char* GetPrinterNameAt(int) noexcept override { return nullptr; }
    int GetPrinterName(char*, int) noexcept override { return -1; }
    bool GetStatus(int*, int*) noexcept override { return false; }
};

// The operations both model interfaces have that the program does not use, answered as failures.
template <class TInterface>
class TUnusedSharedOperations : public TInterface
{
public:
    // The answers leave the output arguments untouched, so a caller that ignored the result would
    // find its own old values. Because of override, an entry whose signature no longer matches the
    // interface stops the build. The base is a template parameter, so each build checks the list
    // against its own model only, and a change here has to be built for both.
    bool SendFile(const char*, const char*) noexcept override { return false; }
    bool WriteRaw(const void*, int) noexcept override { return false; }
    bool Send0004() noexcept override { return false; }
    bool GetStatusBlock(int*) noexcept override { return false; }
    bool Get0248(int*, int*) noexcept override { return false; }
    bool Get0253(int*) noexcept override { return false; }
    bool Set0258(int) noexcept override { return false; }
    bool GetLimits(int*, int*) noexcept override { return false; }
    bool Set0260(const int*, int) noexcept override { return false; }
    bool Set0262(const int*, int) noexcept override { return false; }
    bool Move(const int*, int) noexcept override { return false; }
    bool Scan(const int*, int, int) noexcept override { return false; }
    bool Send0270(int) noexcept override { return false; }
    bool Send0272() noexcept override { return false; }
    bool Send0273() noexcept override { return false; }
    bool Send0276Value2() noexcept override { return false; }
    bool Send0276Value3() noexcept override { return false; }
    bool Send0276Value255() noexcept override { return false; }
    bool Send0279() noexcept override { return false; }
    bool Set029A(int) noexcept override { return false; }
    bool Send029B() noexcept override { return false; }
    int GetString02C0(char*, int) noexcept override { return -1; }
    bool Get02C3(short*, short*) noexcept override { return false; }
    bool Send02C4() noexcept override { return false; }
    bool Get02C8(short*, short*) noexcept override { return false; }
    bool Send0337() noexcept override { return false; }
    int Get3000() noexcept override { return -1; }
    int Get3001() noexcept override { return -1; }
    bool Set3002(int) noexcept override { return false; }
    bool Get3003(int*, int*) noexcept override { return false; }
    bool Set3004(int) noexcept override { return false; }
    int Get3005() noexcept override { return -1; }
    bool Set3006(int) noexcept override { return false; }
    int Get3100() noexcept override { return -1; }
    bool Set3101(int) noexcept override { return false; }
    // The Halvo build overrides this again in CFakeModel with a working read. In the Vesko build
    // the failure stays, so a Vesko binding that asked for the origin through this call would get
    // no position, and originReads would stay at 0.
    bool GetOrigin(int*) noexcept override { return false; }
    bool SetOrigin(const int*) noexcept override { return false; }
    bool Get3200(int*, int*, int*) noexcept override { return false; }
    bool Set3201(int, int, int) noexcept override { return false; }
    bool GetExternalOffset(int*) noexcept override { return false; }
    bool SetExternalOffset(const int*) noexcept override { return false; }
    bool GetWorkOffset(int, int*) noexcept override { return false; }
    bool SetWorkOffset(int, const int*) noexcept override { return false; }
    bool GetExtendedWorkOffset(int, int*) noexcept override { return false; }
    bool SetExtendedWorkOffset(int, const int*) noexcept override { return false; }
    bool Get346B(int, int*) noexcept override { return false; }
    bool Set347B(int, int) noexcept override { return false; }
    bool Set3500(int) noexcept override { return false; }
    bool UseSimulator(std::uintptr_t) noexcept override { return false; }
};

// Adds the version and the two reads that the binding uses to the failing base. ModelInterface is
// settled by the preprocessor, so one library holds one model and the branches below are never
// compiled together.
class CFakeModel final : public TUnusedSharedOperations<ModelInterface>
{
public:
    // Set apart from the connection's version, so a variant can have one of the two wrong while
    // the other is right.
    const char* GetVersion() noexcept override { return FAKE_MODEL_VERSION; }
    bool GetCurrentPosition(int pos[6]) noexcept override
    {
        // Position and origin have separate results and counters, which shows how far a read got:
        // after a failed position, currentReads is 1 and originReads is 0.
        return ReadRecord(g_state.currentResult, g_state.current, pos, g_state.currentReads);
    }
#if defined(FAKE_MODEL_VESKO)
    bool GetOriginPosition(int pos[6]) noexcept override
    {
        return ReadRecord(g_state.originResult, g_state.origin, pos, g_state.originReads);
    }
    // Nothing else is used by the program.
    bool Set025A(int) noexcept override { return false; }
    // Returning false, as the neighbours do, would compile here too, but would give 0 and not the
    // -1 that the int functions use for failure.
    int Set025F(const int*) noexcept override { return -1; }
    bool Get0265(int*) noexcept override { return false; }
    int Get027C() noexcept override { return -1; }
    bool Set027D(int) noexcept override { return false; }
    bool Get0280(int*, int*, int*) noexcept override { return false; }
    int Set0281(int, int, int) noexcept override { return -1; }
    bool Get0327(DeviceRecord0327*) noexcept override { return false; }
    bool Set0350(int, int, int) noexcept override { return false; }
    bool Set0351(int, int, int) noexcept override { return false; }
    bool Set0352(int, int, int) noexcept override { return false; }
    bool Set3469(int) noexcept override { return false; }
    bool Set3501(int, int, int) noexcept override { return false; }
    int Get0FFE() noexcept override { return -1; }
    bool Set0FFD(int, int) noexcept override { return false; }
    bool Get0FFC(DeviceRecord0327*) noexcept override { return false; }
    int Send0FFB() noexcept override { return -1; }
    int Get0FFF() noexcept override { return -1; }
#else
    // Replaces the failing GetOrigin of the shared base. Without this override the Halvo build
    // would still compile, but each position read would end as a failed origin read.
    bool GetOrigin(int rec[6]) noexcept override
    {
        return ReadRecord(g_state.originResult, g_state.origin, rec, g_state.originReads);
    }
    // Nothing else is used by the program.
    bool Get0252(int*) noexcept override { return false; }
    bool Get34F6(int*) noexcept override { return false; }
    bool Get34F7(int*) noexcept override { return false; }
    bool GetScanResult(int*, int*) noexcept override { return false; }
    bool Send0291() noexcept override { return false; }
    bool Send3A10() noexcept override { return false; }
    // The callback is not called in any of the three corrections; the return value alone tells of
    // the failure.
    int ExecuteMagazineCorrection(const char*, const char*, int, CorrectionCallback, std::intptr_t, int) noexcept override { return -1; }
    int ExecuteRotaryAxisCorrection(const char*, const char*, int, CorrectionCallback, std::intptr_t, int, int, int) noexcept override { return -1; }
    int ExecuteTotalCorrection(const char*, const char*, int, CorrectionCallback, std::intptr_t, int, int, int, int) noexcept override { return -1; }
    bool Get0280(int*) noexcept override { return false; }
    bool Set0281(const int*) noexcept override { return false; }
    bool Get0284(int*) noexcept override { return false; }
    bool Set0285(const int*) noexcept override { return false; }
    bool Send3FFF() noexcept override { return false; }
    bool Get3FFE(int*) noexcept override { return false; }
    bool Get3FD5(int*) noexcept override { return false; }
    bool Set3FD6(int, int, int, int, int, int) noexcept override { return false; }
    bool Get3FF8(int*, int*) noexcept override { return false; }
    bool Set3FF9(const int*, const int*) noexcept override { return false; }
    bool Get3FF6(int*, int*) noexcept override { return false; }
    bool Set3FF7(const int*, const int*) noexcept override { return false; }
    bool Get3FFC(int*, int*) noexcept override { return false; }
    bool Set3FFD(const int*, const int*) noexcept override { return false; }
    bool Get3FFA(int*, int*) noexcept override { return false; }
    bool Set3FFB(const int*, const int*) noexcept override { return false; }
    bool Get3FF2(int*, int*, int*) noexcept override { return false; }
    bool Set3FF3(int, int, int) noexcept override { return false; }
    bool Get3FF4(int*, int*, int*) noexcept override { return false; }
    bool Set3FF5(int, int, int) noexcept override { return false; }
    bool Get3FF0(int*) noexcept override { return false; }
    bool Set3FF1(int) noexcept override { return false; }
    bool Get3FEE(int*) noexcept override { return false; }
    bool Set3FEF(int) noexcept override { return false; }
    bool Get3FE6(int*) noexcept override { return false; }
    bool Set3FE7(int) noexcept override { return false; }
    bool Get3FE9(int*) noexcept override { return false; }
    bool Set3FE8(int) noexcept override { return false; }
    bool Get3FE3(int*) noexcept override { return false; }
    bool Set3FE4(const int*) noexcept override { return false; }
    bool Send3FE2() noexcept override { return false; }
    bool Get3FE1(int*) noexcept override { return false; }
    int Get3A11() noexcept override { return -1; }
    bool Set3A12(int) noexcept override { return false; }
    bool Get0327(int*) noexcept override { return false; }
    bool Send3007() noexcept override { return false; }
    bool Get3008(int*, int) noexcept override { return false; }
    bool Set3FED(int) noexcept override { return false; }
    bool Send3FE5() noexcept override { return false; }
    bool Get3A01(int*) noexcept override { return false; }
    bool Set3469(int) noexcept override { return false; }
    // Some names occur in both models with different parameters: Set3501 takes three ints in Vesko
    // and two here, and Get0280 three pointers there and one here. One override in the shared base
    // could not serve both, so they stay in the branch of their model.
    bool Set3501(int, int) noexcept override { return false; }
    bool Set3502(int, int, int) noexcept override { return false; }
    bool Get3600(int, int*) noexcept override { return false; }
    bool Set3640(int, int, int, int) noexcept override { return false; }
    bool Set3680(int) noexcept override { return false; }
    bool Set3681(int) noexcept override { return false; }
    bool Get3682(int*) noexcept override { return false; }
    bool Set3683(int) noexcept override { return false; }
    int Get3684() noexcept override { return -1; }
    bool Get3684Entry(int, int*, int*) noexcept override { return false; }
    bool Set36C4Entry(int, int, int) noexcept override { return false; }
    bool GetList3CFF(int, int*, int*, int) noexcept override { return false; }
    bool SetList3DFF(int, int, const int*, int) noexcept override { return false; }
    bool GetString3AFF(int, char*, int) noexcept override { return false; }
    bool SetString3BFF(int, const char*) noexcept override { return false; }
    // The caller's pointer is not set, so it may be used only after a true result.
    bool GetBits3F00(char**, int) noexcept override { return false; }
    bool GetBits3F01(char**, int) noexcept override { return false; }
    bool Get3F04(int*) noexcept override { return false; }
    bool Get3F02(int*) noexcept override { return false; }
    bool Get3F03(int*) noexcept override { return false; }
    int Get02A3() noexcept override { return -1; }
    int Get02A4() noexcept override { return -1; }
    int Get02A5() noexcept override { return -1; }
    bool Get3504(int*) noexcept override { return false; }
    bool Set3505(int) noexcept override { return false; }
    bool Get3506(bool*) noexcept override { return false; }
    bool Set3507(int) noexcept override { return false; }
    bool Get3FDC(int*) noexcept override { return false; }
    bool Set3FDD(int) noexcept override { return false; }
    bool Send3FDA() noexcept override { return false; }
    bool Send3FD9() noexcept override { return false; }
    bool Get3FD8(int*) noexcept override { return false; }
    bool Send3FD7() noexcept override { return false; }
    bool Send3FE0() noexcept override { return false; }
    bool Set3FDF(int) noexcept override { return false; }
    bool GetRecordByType(int, int*) noexcept override { return false; }
    bool SetRecordByType(int, const int*) noexcept override { return false; }
#endif
};

// A library built without one of the exports leaves its object unused.
[[maybe_unused]] CFakeConnect g_connect;
// Created while the library loads and kept at one address until it is unloaded. The library owns
// both objects: whoever gets a pointer from the exports must not delete it, nor use it after the
// unload.
[[maybe_unused]] CFakeModel g_model;

} // namespace

extern "C" {

#if !defined(FAKE_NO_MODEL_EXPORT)
#if defined(FAKE_MODEL_VESKO)
// Looked up by its plain name, so it has to stand inside extern "C"; C++ would otherwise alter the
// symbol. With FAKE_NO_MODEL_EXPORT the whole function is left out: the file still loads, and only
// the lookup of the name fails.
DRAVIK_DEVICE_EXPORT IVeskoControlAPI* GetVeskoControlAPI(void)
#else
DRAVIK_DEVICE_EXPORT IHalvoControlAPI* GetHalvoControlAPI(void)
#endif
{
    // Gives the same object at each call, so the state and the counters do not depend on how often
    // the export is asked.
    return &g_model;
}
#endif

#if !defined(FAKE_NO_CONNECT_EXPORT)
// Has the same name in both models, as the connection does not depend on the model. It can be left
// out on its own, which gives a library whose model is found but whose connection is not.
DRAVIK_DEVICE_EXPORT IRemoteConnectAPI* GetRemoteConnectAPI(void)
{
    return &g_connect;
}
#endif

// Exported in each variant, also in those that lack an export above or carry a wrong version, so a
// test can show that a refused library was not called. What is written through the pointer takes
// effect at the next call into the library.
DRAVIK_DEVICE_EXPORT FakeControlState* FakeControlLibraryState(void)
{
    return &g_state;
}
}
