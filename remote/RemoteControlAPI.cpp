/*
 * Exposes the generic device requests of the controller through plain C types. Text requests go
 * through Text with the caller's buffer, single numbers through Value, and the remaining device
 * calls through Run with a failure value. Nothing is remembered between calls; locking, waiting
 * and byte order are the controller's work.
 */
#include "remote/RemoteControlAPI.h"

#include "remote/RemoteConnectAPI.h"

using namespace InterfaceCall;

using Controller = CRemoteController;

const char* CRemoteControlAPI::GetVersion() noexcept
{
    return REMOTE_API_VERSION;
}

bool CRemoteControlAPI::GetStatus(int* status0, int* status1) noexcept
{
    // Shares the connect object's function, so both objects report a status by the same rules.
    return CRemoteConnectAPI::ReadStatusWords(m_controller, status0, status1);
}

int CRemoteControlAPI::ReadStatusBlock(void* buf, int len) noexcept
{
    // Bytes asked into no buffer would be written through a null pointer.
    if (!buf && len > 0)
        return -1;
    // A null buffer with a negative length passes the test above, but the controller refuses
    // negative lengths with -1.
    return Run(m_controller, -1, [buf, len](Controller& c) { return c.ReadStatusBlock(buf, len); });
}

int CRemoteControlAPI::GetString0211(char* buf, int len) noexcept
{
    // The controller fills a std::string and knows nothing of the caller's buffer; only Text is
    // given buf and len.
    return Text(m_controller, buf, len, [](Controller& c, std::string& t) { return c.GetString0211(t); });
}

int CRemoteControlAPI::GetString0101(char* buf, int len) noexcept
{
    // The 0 is added to the base code, so this sends request 0x0101 itself.
    return Text(m_controller, buf, len, [](Controller& c, std::string& t) { return c.GetString0101(t, 0); });
}

int CRemoteControlAPI::GetString0200(char* buf, int len) noexcept
{
    return Text(m_controller, buf, len, [](Controller& c, std::string& t) { return c.GetString0200(t); });
}

int CRemoteControlAPI::GetString0202(char* buf, int len) noexcept
{
    return Text(m_controller, buf, len, [](Controller& c, std::string& t) { return c.GetString0202(t); });
}

int CRemoteControlAPI::Get0207() noexcept
{
    // The controller reports success as a bool and the number through v, while this interface has
    // a single int for both.
    return Value(m_controller, [](Controller& c, int* v) { return c.Get0207(v); });
}

int CRemoteControlAPI::GetDeviceId(char* buf, int len) noexcept
{
    return Text(m_controller, buf, len, [](Controller& c, std::string& t) { return c.GetDeviceId(t); });
}

int CRemoteControlAPI::Get0230() noexcept
{
    return Value(m_controller, [](Controller& c, int* v) { return c.Get0230(v); });
}

int CRemoteControlAPI::Get023A() noexcept
{
    return Value(m_controller, [](Controller& c, int* v) { return c.Get023A(v); });
}

bool CRemoteControlAPI::Set023F(int value) noexcept
{
    return Run(m_controller, false, [value](Controller& c) { return c.Set023F(value); });
}

bool CRemoteControlAPI::Set0240(int value) noexcept
{
    return Run(m_controller, false, [value](Controller& c) { return c.Set0240(value); });
}

bool CRemoteControlAPI::Set0241(int value) noexcept
{
    return Run(m_controller, false, [value](Controller& c) { return c.Set0241(value); });
}

bool CRemoteControlAPI::Send0275() noexcept
{
    // The controller's request takes a value; this entry fixes it at 0.
    return Run(m_controller, false, [](Controller& c) { return c.Set0275(0); });
}

bool CRemoteControlAPI::Send0274() noexcept
{
    return Run(m_controller, false, [](Controller& c) { return c.Send0274(); });
}

bool CRemoteControlAPI::Set0290(int a, int b, int c) noexcept
{
    // The parameter is called controller here because c is already one of the three captured
    // values.
    return Run(m_controller, false, [a, b, c](Controller& controller) { return controller.Set0290(a, b, c); });
}

int CRemoteControlAPI::NotSupported(int, int) noexcept
{
    // The controller is not touched and the arguments are ignored.
    return -1;
}

bool CRemoteControlAPI::Send02E6() noexcept
{
    return Run(m_controller, false, [](Controller& c) { return c.Send02E6(); });
}
