#pragma once

#include <string>

#include <unistd.h>

// Lets forked processes begin at the same moment: each child passes the gate (says it is ready,
// then waits for it to open), and the parent opens it once every child is ready. Made before the
// forks, so that each child holds the same pipes.
class CStartGate
{
public:
    CStartGate() { m_made = ::pipe(m_ready) == 0 && ::pipe(m_go) == 0; }
    ~CStartGate() { Close(); }
    CStartGate(const CStartGate&) = delete;
    CStartGate& operator=(const CStartGate&) = delete;

    // Whether the pipes could be made.
    bool IsMade() const { return m_made; }

    // In a child: says it is ready, then waits until the gate opens; false when it cannot.
    bool Pass() const
    {
        char byte = 0;
        return ::write(m_ready[1], "r", 1) == 1 && ::read(m_go[0], &byte, 1) == 1;
    }

    // In the parent: waits until count children are ready, lets them all go, and closes its ends;
    // false when one of them did not say it was ready.
    bool OpenFor(int count)
    {
        bool ready = true;
        for (int i = 0; i < count && ready; ++i) {
            char byte = 0;
            ready = ::read(m_ready[0], &byte, 1) == 1;
        }
        const std::string go(static_cast<std::size_t>(count), 'g');
        const bool opened = ::write(m_go[1], go.data(), go.size()) == static_cast<ssize_t>(go.size());
        Close();
        return ready && opened;
    }

private:
    void Close()
    {
        for (int* fd : {&m_ready[0], &m_ready[1], &m_go[0], &m_go[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    int m_ready[2] = {-1, -1};
    int m_go[2] = {-1, -1};
    bool m_made = false;
};
