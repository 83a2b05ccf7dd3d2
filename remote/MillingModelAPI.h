#pragma once

#include "remote/InterfaceCall.h"
#include "remote/MillingRemoteController.h"
#include "remote/RequestHelpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

// The operations that the model interfaces of the control libraries share: the same arguments,
// results and requests, whatever slot each interface gives them. `TInterface` is a model interface
// that declares every one of them; the library's model object derives from this class and adds the
// operations of its own model. Each operation is forwarded to the library's one controller. Pointer
// arguments it needs, and negative lengths, fail before any exchange. Constant data, like the
// connect and control objects.
template <class TInterface>
class TMillingModelAPI : public TInterface
{
public:
    using Controller = CMillingRemoteController;
    static constexpr int AXES = Controller::AXES;
    static constexpr int STATUS_BLOCK_VALUES = Controller::STATUS_BLOCK_BYTES / 4;

    constexpr explicit TMillingModelAPI(ControllerAccess<Controller> controller) noexcept
        : m_controller(controller)
    {
    }

    bool SendFile(const char* path, const char* docName) noexcept override
    {
        return path && Call([&](Controller& c) { return c.SendFile(path, docName); });
    }

    bool WriteRaw(const void* data, int len) noexcept override
    {
        return data && len >= 0 && Call([&](Controller& c) { return c.WriteRaw(data, len); });
    }

    bool Send0004() noexcept override
    {
        return Call([](Controller& c) { return c.Send0004(); });
    }

    // A whole block is copied; a block of the status words alone is reported with both words marked
    // unread and the rest zero; any other length fails with `block` untouched.
    bool GetStatusBlock(int block[14]) noexcept override
    {
        return block && Call([block](Controller& c) {
            std::array<int, STATUS_BLOCK_VALUES> read{};
            const int received = c.GetStatusBlock(read.data(), Controller::STATUS_BLOCK_BYTES);
            if (received == Controller::STATUS_BLOCK_BYTES)
            {
                std::copy(read.begin(), read.end(), block);
                return true;
            }
            if (received != CRemoteController::STATUS_BYTES)
                return false;
            std::fill_n(block, STATUS_BLOCK_VALUES, 0);
            block[0] = block[1] = -1;
            return true;
        });
    }

    bool Get0248(int* a, int* b) noexcept override
    {
        return InterfaceCall::Given(a, b) && Call([&](Controller& c) { return c.Get0248(a, b); });
    }

    bool GetCurrentPosition(int pos[6]) noexcept override
    {
        return pos && Call([pos](Controller& c) { return c.GetCurrentPosition(pos); });
    }

    bool Get0253(int values[6]) noexcept override
    {
        return values && Call([values](Controller& c) { return c.Get0253(values); });
    }

    bool Set0258(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set0258(value); });
    }

    bool GetLimits(int lower[6], int upper[6]) noexcept override
    {
        return InterfaceCall::Given(lower, upper) && Call([&](Controller& c) { return c.GetLimits(lower, upper); });
    }

    bool Set0260(const int values[6], int word) noexcept override
    {
        return values && Call([&](Controller& c) { return c.Set0260(values, word); });
    }

    bool Set0262(const int values[6], int word) noexcept override
    {
        return values && Call([&](Controller& c) { return c.Set0262(values, word); });
    }

    bool Move(const int target[6], int speed) noexcept override
    {
        return target && Call([&](Controller& c) { return c.Move(target, speed); });
    }

    bool Scan(const int target[6], int speed1, int speed2) noexcept override
    {
        return target && Call([&](Controller& c) { return c.Scan(target, speed1, speed2); });
    }

    // 0x0270 when the flag's low byte is set, else 0x0271.
    bool Send0270(int flag) noexcept override
    {
        return Call([flag](Controller& c) { return c.Send0270(RequestHelpers::LowByte(flag) != 0); });
    }

    bool Send0272() noexcept override { return Call([](Controller& c) { return c.Send0272(); }); }
    bool Send0273() noexcept override { return Call([](Controller& c) { return c.Send0273(); }); }
    bool Send0276Value2() noexcept override { return Call([](Controller& c) { return c.Send0276Value2(); }); }
    bool Send0276Value3() noexcept override { return Call([](Controller& c) { return c.Send0276Value3(); }); }
    bool Send0276Value255() noexcept override { return Call([](Controller& c) { return c.Send0276Value255(); }); }

    // The value 0 as a bare control transfer, without lock or wait.
    bool Send0279() noexcept override { return Call([](Controller& c) { return c.Set0279(0); }); }

    bool Set029A(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set029A(value); });
    }

    bool Send029B() noexcept override { return Call([](Controller& c) { return c.Send029B(); }); }

    int GetString02C0(char* buf, int len) noexcept override
    {
        // The bytes as received; the text-buffer rule adds back their closing NUL.
        return InterfaceCall::Text(m_controller, buf, len, [](Controller& c, std::string& text) {
            if (!c.GetString02C0(text))
                return false;
            if (!text.empty() && text.back() == '\0')
                text.pop_back();
            return true;
        });
    }

    bool Get02C3(short* a, short* b) noexcept override
    {
        return InterfaceCall::Given(a, b) && Call([&](Controller& c) {
            return WordPairInto(a, b, [&c](std::uint16_t* x, std::uint16_t* y) { return c.Get02C3(x, y); });
        });
    }

    bool Send02C4() noexcept override { return Call([](Controller& c) { return c.Send02C4(); }); }

    bool Get02C8(short* a, short* b) noexcept override
    {
        return InterfaceCall::Given(a, b) && Call([&](Controller& c) {
            return WordPairInto(a, b, [&c](std::uint16_t* x, std::uint16_t* y) { return c.Get02C8(x, y); });
        });
    }

    bool Send0337() noexcept override { return Call([](Controller& c) { return c.Send0337(); }); }

    int Get3000() noexcept override { return ValueOf([](Controller& c) { return c.Get3000(); }); }
    int Get3001() noexcept override { return ValueOf([](Controller& c) { return c.Get3001(); }); }

    bool Set3002(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set3002(value); });
    }

    bool Get3003(int* a, int* b) noexcept override
    {
        return InterfaceCall::Given(a, b) && Call([&](Controller& c) { return c.Get3003(a, b); });
    }

    bool Set3004(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set3004(value); });
    }

    int Get3005() noexcept override { return ValueOf([](Controller& c) { return c.Get3005(); }); }

    bool Set3006(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set3006(value); });
    }

    // The byte, zero-extended; -1 when the read failed.
    int Get3100() noexcept override
    {
        return ValueOf([](Controller& c) {
            std::uint8_t byte = 0;
            return c.Get3100(&byte) ? int{byte} : -1;
        });
    }

    bool Set3101(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set3101(value); });
    }

    bool GetOrigin(int rec[6]) noexcept override
    {
        return rec && Call([rec](Controller& c) { return c.GetOrigin(rec); });
    }

    bool SetOrigin(const int rec[6]) noexcept override
    {
        return rec && Call([rec](Controller& c) { return c.SetOrigin(rec); });
    }

    // Three bytes, zero-extended.
    bool Get3200(int* a, int* b, int* c) noexcept override
    {
        return InterfaceCall::Given(a, b, c) && Call([&](Controller& controller) {
            std::uint8_t bytes[3] = {};
            if (!controller.Get3200(&bytes[0], &bytes[1], &bytes[2]))
                return false;
            *a = bytes[0];
            *b = bytes[1];
            *c = bytes[2];
            return true;
        });
    }

    bool Set3201(int a, int b, int c) noexcept override
    {
        return Call([&](Controller& controller) { return controller.Set3201(a, b, c); });
    }

    bool GetExternalOffset(int rec[6]) noexcept override
    {
        return rec && Call([rec](Controller& c) { return c.GetExternalOffset(rec); });
    }

    bool SetExternalOffset(const int rec[6]) noexcept override
    {
        return rec && Call([rec](Controller& c) { return c.SetExternalOffset(rec); });
    }

    bool GetWorkOffset(int n, int rec[6]) noexcept override
    {
        return rec && Call([&](Controller& c) { return c.GetWorkOffset(n, rec); });
    }

    bool SetWorkOffset(int n, const int rec[6]) noexcept override
    {
        return rec && Call([&](Controller& c) { return c.SetWorkOffset(n, rec); });
    }

    bool GetExtendedWorkOffset(int n, int rec[6]) noexcept override
    {
        return rec && Call([&](Controller& c) { return c.GetExtendedWorkOffset(n, rec); });
    }

    bool SetExtendedWorkOffset(int n, const int rec[6]) noexcept override
    {
        return rec && Call([&](Controller& c) { return c.SetExtendedWorkOffset(n, rec); });
    }

    bool Get346B(int n, int* value) noexcept override
    {
        return value && Call([&](Controller& c) { return c.Get346B(n, value); });
    }

    bool Set347B(int n, int value) noexcept override
    {
        return Call([&](Controller& c) { return c.Set347B(n, value); });
    }

    bool Set3500(int value) noexcept override
    {
        return Call([value](Controller& c) { return c.Set3500(value); });
    }

    // Switches the library to the machine simulator; notifyWindow is the host's window told about
    // device changes (0 for none).
    bool UseSimulator(std::uintptr_t notifyWindow) noexcept override
    {
        return Call([notifyWindow](Controller& c) { return c.UseSimulator(notifyWindow); });
    }

protected:
    // A bool operation: false when the controller cannot be had or anything throws.
    template <class TBody>
    bool Call(TBody&& body) noexcept
    {
        return InterfaceCall::Run(m_controller, false, body);
    }

    // An int operation that gives -1 on failure.
    template <class TBody>
    int ValueOf(TBody&& body) noexcept
    {
        return InterfaceCall::Run(m_controller, -1, body);
    }

    ControllerAccess<Controller> m_controller;

private:
    // Two 16-bit values that `read(&first, &second)` takes, into `a` and `b` when they came.
    template <class TRead>
    static bool WordPairInto(short* a, short* b, TRead&& read)
    {
        std::uint16_t first = 0, second = 0;
        if (!read(&first, &second))
            return false;
        *a = static_cast<short>(first);
        *b = static_cast<short>(second);
        return true;
    }
};
