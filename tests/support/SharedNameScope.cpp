#include "tests/support/SharedNameScope.h"

#include "platform/SharedName.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

CSharedNameScope::CSharedNameScope()
{
    static std::atomic<int> counter{0};
    m_oldPrefix = ipc::NamePrefix();
    m_prefix = "dravik-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    m_valid = ipc::SetNamePrefix(m_prefix);
}

CSharedNameScope::~CSharedNameScope()
{
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind(m_prefix + ".", 0) == 0)
                shm_unlink(("/" + name).c_str());
        }
        closedir(dir);
    }
    ipc::SetNamePrefix(m_oldPrefix);
}
