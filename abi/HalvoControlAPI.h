/*
 * Fixes the binary interface through which a host drives a Halvo machine. The host gets one shared
 * object from the exported factory function and reaches its operations by table position, so host
 * and library must be built from the same declaration. Connecting is not part of it: that goes
 * through the IRemoteConnectAPI object, which the same library exports. The operations are reads
 * that fill the caller's memory, writes that take values or whole records, commands without
 * arguments, and correction runs that call back into the host while they work.
 */
#pragma once

#include "abi/DeviceExport.h"

#include <cstdint>

// Signature of the host's function that a correction run calls from inside its waits: non-zero
// asks the run to stop. `userData` is the value the host passed to the correction operation.
using CorrectionCallback = int (*)(std::intptr_t userData);

// The Halvo model's own interface. Declared in slot order (the order is the contract with the
// host). Lengths are micrometres; a six-axis record is six int in the device's axis order.
// Results: bool is the request's success; "value" operations return the device's value or -1 when
// the read failed; text operations returning int follow abi/TextBuffer.h; the corrections return a
// correction result code. A BOOL-like flag is an int. No operation throws; outputs are valid only
// after true.
class IHalvoControlAPI
{
public:
    // This text differs from the V100 that the connect and control objects of the same library
    // report, so each object has to be compared with its own constant, here HALVO_API_VERSION.
    virtual const char* GetVersion() noexcept = 0;                                   // 0: "V051"
    virtual bool SendFile(const char* path, const char* docName) noexcept = 0;        // 1
    // The size is an int, so one call carries at most 2147483647 bytes where int has 32 bits;
    // longer data has to be split by the caller.
    virtual bool WriteRaw(const void* data, int len) noexcept = 0;                    // 2
    virtual bool Send0004() noexcept = 0;                                             // 3
    // C++ turns an array parameter into a plain pointer, so the compiler accepts a shorter array
    // without complaint. The caller must provide room for 14 int, which is 56 bytes where int has
    // four, and the same care applies to the [6] and [3] outputs below.
    virtual bool GetStatusBlock(int block[14]) noexcept = 0;                          // 4
    virtual bool Get0248(int* a, int* b) noexcept = 0;                                // 5
    // On a length axis 12500 means 12.5 mm. After false the array must not be used, even if it
    // held a good position before the call.
    virtual bool GetCurrentPosition(int pos[6]) noexcept = 0;                         // 6: 0x0251
    virtual bool Get0252(int values[6]) noexcept = 0;                                 // 7
    virtual bool Get0253(int values[6]) noexcept = 0;                                 // 8
    virtual bool Set0258(int value) noexcept = 0;                                     // 9
    virtual bool GetLimits(int lower[6], int upper[6]) noexcept = 0;                  // 10
    virtual bool Get34F6(int values[6]) noexcept = 0;                                 // 11
    virtual bool Get34F7(int values[6]) noexcept = 0;                                 // 12
    // This slot and the next have identical signatures. Exchanging the two declarations would
    // still compile, but a host built earlier would then reach the wrong request through each of
    // them.
    virtual bool Set0260(const int values[6], int word) noexcept = 0;                 // 13
    virtual bool Set0262(const int values[6], int word) noexcept = 0;                 // 14
    // The result tells whether the request succeeded, which is not the same as the axes having
    // reached the target. The array covers six axes, so an axis that should stay where it is still
    // needs a meaningful value.
    virtual bool Move(const int target[6], int speed) noexcept = 0;                   // 15
    virtual bool Scan(const int target[6], int speed1, int speed2) noexcept = 0;      // 16
    // There are two outcomes here: the bool tells whether the read worked, and *result is what the
    // device reported. Test the bool first, because *result has no meaning after false.
    virtual bool GetScanResult(int* result, int values[6]) noexcept = 0;              // 17
    virtual bool Send0291() noexcept = 0;                                             // 18
    virtual bool Send3A10() noexcept = 0;                                             // 19
    virtual bool Send0270(int flag) noexcept = 0;                                     // 20
    virtual bool Send0272() noexcept = 0;                                             // 21
    virtual bool Send0273() noexcept = 0;                                             // 22
    virtual bool Send0276Value2() noexcept = 0;                                       // 23
    virtual bool Send0276Value3() noexcept = 0;                                       // 24
    virtual bool Send0276Value255() noexcept = 0;                                     // 25
    virtual bool Send0279() noexcept = 0;                                             // 26
    // The callback runs while this call is still in progress, so whatever userData refers to must
    // stay alive until the call returns. userData is an integer wide enough for a pointer, so a
    // host can pass an object's address and cast it back in the callback. The result is a code,
    // not a bool, and must not be tested as true or false.
    virtual int ExecuteMagazineCorrection(const char* iniPath, const char* logPath, int kind,
                                          CorrectionCallback callback, std::intptr_t userData,
                                          int clearMagazineData) noexcept = 0;        // 27
    // The trailing flags are all int, so the compiler cannot notice a wrong order. The third flag
    // here is clearRotaryData, but ExecuteTotalCorrection has clearMagazineData in that place: 1,
    // 0, 1 asks here for rotary data to be cleared, and as the first three flags there it asks for
    // magazine data to be cleared.
    virtual int ExecuteRotaryAxisCorrection(const char* iniPath, const char* logPath, int kind,
                                            CorrectionCallback callback, std::intptr_t userData,
                                            int setOriginY, int resetOriginA,
                                            int clearRotaryData) noexcept = 0;        // 28
    // The flags of both single corrections are joined in the order origin, magazine, rotary. For
    // example, 1, 0, 0, 1 turns on setOriginY and clearRotaryData and leaves the other two off.
    virtual int ExecuteTotalCorrection(const char* iniPath, const char* logPath, int kind,
                                       CorrectionCallback callback, std::intptr_t userData,
                                       int setOriginY, int resetOriginA, int clearMagazineData,
                                       int clearRotaryData) noexcept = 0;             // 29
    virtual bool Get0280(int ratios[6]) noexcept = 0;                                 // 30
    // Takes six ratios in one array, whereas the Vesko operation of the same name takes three
    // separate int and returns an int, so the two calls are not interchangeable.
    virtual bool Set0281(const int ratios[6]) noexcept = 0;                           // 31
    virtual bool Get0284(int values[6]) noexcept = 0;                                 // 32
    virtual bool Set0285(const int values[6]) noexcept = 0;                           // 33
    virtual bool Send3FFF() noexcept = 0;                                             // 34
    virtual bool Get3FFE(int values[3]) noexcept = 0;                                 // 35
    virtual bool Get3FD5(int values[6]) noexcept = 0;                                 // 36
    virtual bool Set3FD6(int v0, int v1, int v2, int v3, int v4, int v5) noexcept = 0; // 37
    // Slots 38 to 45 alternate a read and a write of two triples, and only const tells the two
    // directions apart. The numbers in the names do not ascend (3FF8, 3FF6, 3FFC, 3FFA for the
    // reads), so sorting these lines by name would move slots.
    virtual bool Get3FF8(int first[3], int second[3]) noexcept = 0;                   // 38
    virtual bool Set3FF9(const int first[3], const int second[3]) noexcept = 0;       // 39
    virtual bool Get3FF6(int first[3], int second[3]) noexcept = 0;                   // 40
    virtual bool Set3FF7(const int first[3], const int second[3]) noexcept = 0;       // 41
    virtual bool Get3FFC(int first[3], int second[3]) noexcept = 0;                   // 42
    virtual bool Set3FFD(const int first[3], const int second[3]) noexcept = 0;       // 43
    virtual bool Get3FFA(int first[3], int second[3]) noexcept = 0;                   // 44
    virtual bool Set3FFB(const int first[3], const int second[3]) noexcept = 0;       // 45
    virtual bool Get3FF2(int* a, int* b, int* c) noexcept = 0;                        // 46
    virtual bool Set3FF3(int a, int b, int c) noexcept = 0;                           // 47
    virtual bool Get3FF4(int* a, int* b, int* c) noexcept = 0;                        // 48
    virtual bool Set3FF5(int a, int b, int c) noexcept = 0;                           // 49
    virtual bool Get3FF0(int* value) noexcept = 0;                                    // 50
    virtual bool Set3FF1(int value) noexcept = 0;                                     // 51
    virtual bool Get3FEE(int* value) noexcept = 0;                                    // 52
    virtual bool Set3FEF(int value) noexcept = 0;                                     // 53
    virtual bool Get3FE6(int* value) noexcept = 0;                                    // 54
    virtual bool Set3FE7(int value) noexcept = 0;                                     // 55
    virtual bool Get3FE9(int* value) noexcept = 0;                                    // 56
    virtual bool Set3FE8(int value) noexcept = 0;                                     // 57
    virtual bool Get3FE3(int values[3]) noexcept = 0;                                 // 58
    virtual bool Set3FE4(const int values[3]) noexcept = 0;                           // 59
    virtual bool Send3FE2() noexcept = 0;                                             // 60
    virtual bool Get3FE1(int values[3]) noexcept = 0;                                 // 61
    // The value is the return itself, so a device value of -1 looks like a failed read. Get3A01
    // keeps the two apart, since its bool reports success and the value comes through the pointer.
    virtual int Get3A11() noexcept = 0;                                               // 62: value
    virtual bool Set3A12(int value) noexcept = 0;                                     // 63
    virtual bool Set029A(int value) noexcept = 0;                                     // 64
    virtual bool Send029B() noexcept = 0;                                             // 65
    // A null buf asks for the size: for a text of 4 bytes the answer is 5, the NUL included. A
    // following call with len 4 returns -1 and leaves buf alone, while len 5 copies the text and
    // returns 5.
    virtual int GetString02C0(char* buf, int len) noexcept = 0;                       // 66: text
    // The outputs are short, so the address of an int does not compile here. Forcing it with a
    // cast would leave part of the int unwritten.
    virtual bool Get02C3(short* a, short* b) noexcept = 0;                            // 67
    virtual bool Send02C4() noexcept = 0;                                             // 68
    virtual bool Get02C8(short* a, short* b) noexcept = 0;                            // 69
    virtual bool Get0327(int* value) noexcept = 0;                                    // 70
    virtual bool Send0337() noexcept = 0;                                             // 71
    virtual int Get3000() noexcept = 0;                                               // 72: value
    virtual int Get3001() noexcept = 0;                                               // 73: value
    virtual bool Set3002(int value) noexcept = 0;                                     // 74
    virtual bool Get3003(int* a, int* b) noexcept = 0;                                // 75
    virtual bool Set3004(int value) noexcept = 0;                                     // 76
    virtual int Get3005() noexcept = 0;                                               // 77: value
    virtual bool Set3006(int value) noexcept = 0;                                     // 78
    virtual bool Send3007() noexcept = 0;                                             // 79
    // The [4] does not reach the called side, so count is the only size that is passed. It must
    // not exceed the array the caller really owns.
    virtual bool Get3008(int values[4], int count) noexcept = 0;                      // 80
    virtual bool Set3FED(int flag) noexcept = 0;                                      // 81
    virtual bool Send3FE5() noexcept = 0;                                             // 82
    virtual bool Get3A01(int* value) noexcept = 0;                                    // 83
    virtual int Get3100() noexcept = 0;                                               // 84: value
    virtual bool Set3101(int value) noexcept = 0;                                     // 85
    virtual bool GetOrigin(int rec[6]) noexcept = 0;                                  // 86: 0x3106
    // Takes the complete record, so changing one axis means reading all six with GetOrigin,
    // altering one element and writing all six back. If that read returned false, the array must
    // not be written back. The offset records below work the same way.
    virtual bool SetOrigin(const int rec[6]) noexcept = 0;                            // 87
    virtual bool Get3200(int* a, int* b, int* c) noexcept = 0;                        // 88
    virtual bool Set3201(int a, int b, int c) noexcept = 0;                           // 89
    virtual bool GetExternalOffset(int rec[6]) noexcept = 0;                          // 90
    virtual bool SetExternalOffset(const int rec[6]) noexcept = 0;                    // 91
    // n is the offset's own number, not an index from 0. The range holds six offsets, so a host
    // that keeps them in an array uses n - 54, and 56 belongs to element 2.
    virtual bool GetWorkOffset(int n, int rec[6]) noexcept = 0;                       // 92: n 54..59
    virtual bool SetWorkOffset(int n, const int rec[6]) noexcept = 0;                 // 93
    virtual bool GetExtendedWorkOffset(int n, int rec[6]) noexcept = 0;               // 94: n 1..300
    virtual bool SetExtendedWorkOffset(int n, const int rec[6]) noexcept = 0;         // 95
    virtual bool Set3469(int flag) noexcept = 0;                                      // 96
    virtual bool Get346B(int n, int* value) noexcept = 0;                             // 97
    virtual bool Set347B(int n, int value) noexcept = 0;                              // 98
    virtual bool Set3500(int value) noexcept = 0;                                     // 99
    virtual bool Set3501(int a, int b) noexcept = 0;                                  // 100
    virtual bool Set3502(int a, int b, int c) noexcept = 0;                           // 101
    virtual bool Get3600(int n, int values[3]) noexcept = 0;                          // 102
    virtual bool Set3640(int n, int a, int b, int c) noexcept = 0;                    // 103
    virtual bool Set3680(int value) noexcept = 0;                                     // 104
    virtual bool Set3681(int flag) noexcept = 0;                                      // 105
    virtual bool Get3682(int* value) noexcept = 0;                                    // 106
    virtual bool Set3683(int value) noexcept = 0;                                     // 107
    virtual int Get3684() noexcept = 0;                                               // 108: value
    // Entries count from 1, so a loop over the whole range runs from 1 to 64 inclusive and 0 is
    // outside it.
    virtual bool Get3684Entry(int n, int* first, int* second) noexcept = 0;           // 109: n 1..64
    virtual bool Set36C4Entry(int n, int first, int second) noexcept = 0;             // 110: n 1..64
    virtual bool GetList3CFF(int n, int* head, int* values, int maxCount) noexcept = 0; // 111
    virtual bool SetList3DFF(int n, int head, const int* values, int count) noexcept = 0; // 112
    // Returns bool, so the size rule for texts returned as int does not cover it: true is not a
    // length, and the caller has to choose a buffer size beforehand.
    virtual bool GetString3AFF(int n, char* buf, int len) noexcept = 0;               // 113
    virtual bool SetString3BFF(int n, const char* text) noexcept = 0;                 // 114
    // count is the number of row pointers. No argument tells how long a row is, so both sides must
    // agree on that length outside this signature.
    virtual bool GetBits3F00(char** rows, int count) noexcept = 0;                    // 115
    virtual bool GetBits3F01(char** rows, int count) noexcept = 0;                    // 116
    virtual bool Get3F04(int* value) noexcept = 0;                                    // 117
    virtual bool Get3F02(int* value) noexcept = 0;                                    // 118
    virtual bool Get3F03(int* value) noexcept = 0;                                    // 119
    virtual int Get02A3() noexcept = 0;                                               // 120: value
    virtual int Get02A4() noexcept = 0;                                               // 121: value
    virtual int Get02A5() noexcept = 0;                                               // 122: value
    virtual bool Get3504(int* value) noexcept = 0;                                    // 123
    virtual bool Set3505(int value) noexcept = 0;                                     // 124
    virtual bool Get3506(bool* value) noexcept = 0;                                   // 125
    virtual bool Set3507(int flag) noexcept = 0;                                      // 126
    virtual bool Get3FDC(int* value) noexcept = 0;                                    // 127
    virtual bool Set3FDD(int value) noexcept = 0;                                     // 128
    virtual bool Send3FDA() noexcept = 0;                                             // 129
    virtual bool Send3FD9() noexcept = 0;                                             // 130
    virtual bool Get3FD8(int* value) noexcept = 0;                                    // 131
    virtual bool Send3FD7() noexcept = 0;                                             // 132
    virtual bool Send3FE0() noexcept = 0;                                             // 133
    virtual bool Set3FDF(int value) noexcept = 0;                                     // 134
    // Switches the library to the machine simulator; notifyWindow is the host's window handle
    // told about device changes (0 for none).
    virtual bool UseSimulator(std::uintptr_t notifyWindow) noexcept = 0;              // 135
    virtual bool GetRecordByType(int type, int rec[6]) noexcept = 0;                  // 136
    virtual bool SetRecordByType(int type, const int rec[6]) noexcept = 0;            // 137

protected:
    // Being protected, it turns a delete through the interface pointer into a compile error, which
    // fits an object that the library hands out again on every call. Being non-virtual, it takes
    // no entry in the table of operations.
    ~IHalvoControlAPI() = default;
};

// The interface version of the Halvo model object.
inline constexpr const char HALVO_API_VERSION[] = "V051";

// Exported by the Halvo library: the same object on every call.
extern "C" DRAVIK_DEVICE_EXPORT IHalvoControlAPI* GetHalvoControlAPI(void);
using GetHalvoControlAPIFunction = IHalvoControlAPI* (*)(void);
