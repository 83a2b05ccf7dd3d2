/*
 * Makes a uniquely named temporary folder, puts input files in it and deletes the whole tree on
 * destruction; a failed open or write aborts.
 */
#include "fuzz/FuzzInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

CFuzzFolder::CFuzzFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the six X in place.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravik-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort(); // nothing can be fuzzed without it
    m_path = pattern;
}

CFuzzFolder::~CFuzzFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CFuzzFolder::Write(const std::string& name, const void* data, std::size_t size)
{
    const std::filesystem::path path = std::filesystem::path(m_path) / name;
    std::error_code error;
    // A failure here surfaces as the failed open below.
    std::filesystem::create_directories(path.parent_path(), error);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    const auto* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so each pass resumes at done; size 0 leaves an empty
    // file.
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path.string();
}
