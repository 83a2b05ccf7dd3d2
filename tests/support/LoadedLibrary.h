#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

// A device library loaded as the program loads it: by absolute path, its symbols bound now and kept
// to itself; unloaded when the object goes.
class CLoadedLibrary
{
public:
    explicit CLoadedLibrary(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~CLoadedLibrary() { Unload(); }
    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

    void* Handle() const { return m_handle; }
    template <class T> T* Symbol(const char* name) const { return reinterpret_cast<T*>(dlsym(m_handle, name)); }
    void Unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
    }

    // The names of a library file's defined dynamic symbols, as `nm -D --defined-only` lists them.
    static std::set<std::string> ExportedSymbols(const std::string& path)
    {
        std::set<std::string> names;
        const std::string command = "nm -D --defined-only -P '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return names;
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            const std::string text(line);
            names.insert(text.substr(0, text.find(' ')));
        }
        if (pclose(pipe) != 0)
            names.insert("(nm failed)");
        return names;
    }

private:
    void* m_handle;
};
