/*
 * Fixes the binary interface of a Vesko machine, together with the one structure that crosses it
 * by pointer. The host takes the shared object from the exported factory function and connects the
 * machine through IRemoteConnectAPI, which the same library exports. The first seven slots match
 * those of the Halvo interface, but slot 7 is already a different operation, so a pointer to one
 * interface must never be used as the other.
 */
#pragma once

#include "abi/DeviceExport.h"

#include <cstdint>

// A 16-byte device record of the Vesko model (requests 0x0327 and 0x0FFC), values in host order.
struct DeviceRecord0327
{
    // The fields lie at offsets 0, 4, 8 and 10 and fill the 16 bytes without padding, because each
    // one already falls on its natural alignment. Putting a 16-bit field before these two would
    // make the compiler insert a gap.
    std::int32_t value0;
    std::int32_t value1;
    std::uint16_t word0;
    // Three 16-bit words occupy bytes 10 to 15, which ends the record exactly on a multiple of
    // four, so no tail padding is added.
    std::uint16_t words[3];
};
// Stops the build when a changed field alters the size. It does not notice two fields of equal
// size being exchanged, so the order has to be kept by hand.
static_assert(sizeof(DeviceRecord0327) == 16);

// The Vesko model's own interface, declared in slot order (the order is the contract with the
// host); the conventions are those of abi/HalvoControlAPI.h. The int-valued writes (Set025F,
// Set0281, Send0FFB) return 1 on success and 0 otherwise.
class IVeskoControlAPI
{
public:
    virtual const char* GetVersion() noexcept = 0;                               // 0: "V100"
    virtual bool SendFile(const char* path, const char* docName) noexcept = 0;    // 1
    virtual bool WriteRaw(const void* data, int len) noexcept = 0;                // 2
    virtual bool Send0004() noexcept = 0;                                         // 3
    virtual bool GetStatusBlock(int block[14]) noexcept = 0;                      // 4
    virtual bool Get0248(int* a, int* b) noexcept = 0;                            // 5
    virtual bool GetCurrentPosition(int pos[6]) noexcept = 0;                     // 6: 0x0251
    // Halvo has Get0252 in this slot and Get0253 one later. Move shows the same shift, with slot
    // 16 here and 15 there, so slot numbers cannot be carried over from one model to the other.
    virtual bool Get0253(int values[6]) noexcept = 0;                             // 7
    virtual bool Set0258(int value) noexcept = 0;                                 // 8
    virtual bool Set025A(int value) noexcept = 0;                                 // 9
    virtual bool GetLimits(int lower[6], int upper[6]) noexcept = 0;              // 10
    // This is a different request from GetOrigin in slot 49, which uses 0x3106. Both fill six int,
    // so the compiler will not notice if one is called in place of the other.
    virtual bool GetOriginPosition(int pos[6]) noexcept = 0;                      // 11: 0x025E
    // Failure is 0 here, not the -1 of the value operations. A test such as "not equal to -1"
    // would therefore take a failed write for a success.
    virtual int Set025F(const int values[6]) noexcept = 0;                        // 12
    virtual bool Get0265(int values[6]) noexcept = 0;                             // 13
    virtual bool Set0260(const int values[6], int word) noexcept = 0;             // 14
    virtual bool Set0262(const int values[6], int word) noexcept = 0;             // 15
    virtual bool Move(const int target[6], int speed) noexcept = 0;               // 16
    virtual bool Scan(const int target[6], int speed1, int speed2) noexcept = 0;  // 17
    virtual bool Send0270(int flag) noexcept = 0;                                 // 18
    virtual bool Send0272() noexcept = 0;                                         // 19
    virtual bool Send0273() noexcept = 0;                                         // 20
    virtual bool Send0276Value2() noexcept = 0;                                   // 21
    virtual bool Send0276Value3() noexcept = 0;                                   // 22
    virtual bool Send0276Value255() noexcept = 0;                                 // 23
    virtual bool Send0279() noexcept = 0;                                         // 24
    virtual int Get027C() noexcept = 0;                                           // 25: value
    virtual bool Set027D(int value) noexcept = 0;                                 // 26
    // Each ratio has its own pointer, and there are three of them, where Halvo fills one array of
    // six.
    virtual bool Get0280(int* r0, int* r1, int* r2) noexcept = 0;                 // 27
    virtual int Set0281(int r0, int r1, int r2) noexcept = 0;                     // 28
    virtual bool Set029A(int value) noexcept = 0;                                 // 29
    virtual bool Send029B() noexcept = 0;                                         // 30
    virtual int GetString02C0(char* buf, int len) noexcept = 0;                   // 31: text
    virtual bool Get02C3(short* a, short* b) noexcept = 0;                        // 32
    virtual bool Send02C4() noexcept = 0;                                         // 33
    virtual bool Get02C8(short* a, short* b) noexcept = 0;                        // 34
    // Fills a whole 16-byte record, whereas the Halvo operation of the same name writes a single
    // int. The caller provides the structure and may read it only after true.
    virtual bool Get0327(DeviceRecord0327* record) noexcept = 0;                  // 35
    virtual bool Send0337() noexcept = 0;                                         // 36
    virtual bool Set0350(int a, int b, int c) noexcept = 0;                       // 37
    virtual bool Set0351(int a, int b, int c) noexcept = 0;                       // 38
    virtual bool Set0352(int a, int b, int c) noexcept = 0;                       // 39
    virtual int Get3000() noexcept = 0;                                           // 40: value
    virtual int Get3001() noexcept = 0;                                           // 41: value
    virtual bool Set3002(int value) noexcept = 0;                                 // 42
    virtual bool Get3003(int* a, int* b) noexcept = 0;                            // 43
    virtual bool Set3004(int value) noexcept = 0;                                 // 44
    virtual int Get3005() noexcept = 0;                                           // 45: value
    virtual bool Set3006(int value) noexcept = 0;                                 // 46
    virtual int Get3100() noexcept = 0;                                           // 47: value
    virtual bool Set3101(int value) noexcept = 0;                                 // 48
    virtual bool GetOrigin(int rec[6]) noexcept = 0;                              // 49: 0x3106
    virtual bool SetOrigin(const int rec[6]) noexcept = 0;                        // 50
    virtual bool Get3200(int* a, int* b, int* c) noexcept = 0;                    // 51
    virtual bool Set3201(int a, int b, int c) noexcept = 0;                       // 52
    virtual bool GetExternalOffset(int rec[6]) noexcept = 0;                      // 53
    virtual bool SetExternalOffset(const int rec[6]) noexcept = 0;                // 54
    virtual bool GetWorkOffset(int n, int rec[6]) noexcept = 0;                   // 55
    virtual bool SetWorkOffset(int n, const int rec[6]) noexcept = 0;             // 56
    virtual bool GetExtendedWorkOffset(int n, int rec[6]) noexcept = 0;           // 57
    virtual bool SetExtendedWorkOffset(int n, const int rec[6]) noexcept = 0;     // 58
    virtual bool Set3469(int flag) noexcept = 0;                                  // 59
    virtual bool Get346B(int n, int* value) noexcept = 0;                         // 60
    virtual bool Set347B(int n, int value) noexcept = 0;                          // 61
    virtual bool Set3500(int value) noexcept = 0;                                 // 62
    // Takes three numbers; the Halvo operation of the same name takes two.
    virtual bool Set3501(int a, int b, int c) noexcept = 0;                       // 63
    virtual int Get0FFE() noexcept = 0;                                           // 64: value
    virtual bool Set0FFD(int value, int flag) noexcept = 0;                       // 65
    virtual bool Get0FFC(DeviceRecord0327* record) noexcept = 0;                  // 66
    // Returns 1 or 0, although its neighbours Get0FFE and Get0FFF return a device value or -1, so
    // the results of these slots need different tests.
    virtual int Send0FFB() noexcept = 0;                                          // 67
    virtual int Get0FFF() noexcept = 0;                                           // 68: value
    // notifyWindow has the same meaning as in the Halvo interface, and 0 again stands for no
    // window.
    virtual bool UseSimulator(std::uintptr_t notifyWindow) noexcept = 0;          // 69

protected:
    // Keeps the host from deleting the library's object and adds no entry to the table, so
    // UseSimulator remains the last slot.
    ~IVeskoControlAPI() = default;
};

// The interface version of the Vesko model object (that of the connect and control objects too).
inline constexpr const char VESKO_API_VERSION[] = "V100";

// Exported by the Vesko library: the same object on every call.
extern "C" DRAVIK_DEVICE_EXPORT IVeskoControlAPI* GetVeskoControlAPI(void);
using GetVeskoControlAPIFunction = IVeskoControlAPI* (*)(void);
