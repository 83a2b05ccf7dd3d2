#pragma once

// A service that the program installs at start-up and tests replace, with a fallback in force
// while none is installed.
template <class I>
class TInstalledService
{
public:
    explicit TInstalledService(I& fallback) : m_fallback(fallback) {}

    I& Get() const { return m_installed ? *m_installed : m_fallback; }

    // Installs service (null restores the fallback) and returns the one it replaces.
    I* Install(I* service)
    {
        I* previous = m_installed;
        m_installed = service;
        return previous;
    }

private:
    I& m_fallback;
    I* m_installed = nullptr;
};
