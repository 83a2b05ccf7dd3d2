/*
 * Gives shared names a prefix unique to this scope by setting it in the ipc layer and the
 * environment, then on destruction unlinks the objects named under it and puts both settings back.
 */
#include "tests/support/SharedNameScope.h"

#include "platform/SharedName.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

CSharedNameScope::CSharedNameScope()
{
    // The process id separates processes; the counter separates scopes within one.
    static std::atomic<int> counter{0};
    m_oldPrefix = ipc::NamePrefix();
    m_prefix = "dravik-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    m_valid = ipc::SetNamePrefix(m_prefix);
    if (const char* old = std::getenv(ipc::PREFIX_VARIABLE))
        m_oldVariable = old;
    m_valid = m_valid && setenv(ipc::PREFIX_VARIABLE, m_prefix.c_str(), 1) == 0;
}

CSharedNameScope::~CSharedNameScope()
{
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The dot keeps prefix ending in "-1" from matching names of a scope ending in "-10".
            if (name.rfind(m_prefix + ".", 0) == 0)
                shm_unlink(("/" + name).c_str());
        }
        closedir(dir);
    }
    ipc::SetNamePrefix(m_oldPrefix);
    if (m_oldVariable)
        setenv(ipc::PREFIX_VARIABLE, m_oldVariable->c_str(), 1);
    else
        unsetenv(ipc::PREFIX_VARIABLE);
}
