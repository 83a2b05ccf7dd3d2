#pragma once

#include "tests/platform/TempFolder.h"

#include <clocale>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// The bytes of a file, as they are stored.
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder whose files the tests write and read back byte for byte.
class CHalvoFilesTest : public CTempFolderTest
{
protected:
    std::string PathOf(std::string_view name) const { return root + "/" + std::string(name); }

    std::string Write(std::string_view bytes, std::string_view name = "correction.ini") const
    {
        const std::string path = PathOf(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << path;
        return path;
    }

    static std::string Read(const std::string& path) { return ReadFileBytes(path); }
};

// Switches the process to a locale for one scope, as a host program's setlocale does.
class CProcessLocaleGuard
{
public:
    explicit CProcessLocaleGuard(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_switched = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~CProcessLocaleGuard() { std::setlocale(LC_ALL, m_previous.c_str()); }
    CProcessLocaleGuard(const CProcessLocaleGuard&) = delete;
    CProcessLocaleGuard& operator=(const CProcessLocaleGuard&) = delete;

    bool Switched() const { return m_switched; }

private:
    std::string m_previous;
    bool m_switched = false;
};
