#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets share: a private temporary folder (removed at exit) into which the bytes of
// one input are put, for readers that take a path.
class CFuzzFolder
{
public:
    CFuzzFolder();
    ~CFuzzFolder();
    CFuzzFolder(const CFuzzFolder&) = delete;
    CFuzzFolder& operator=(const CFuzzFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Replaces the file `name` (below the folder; its folders are made) with the bytes; its path.
    std::string Write(const std::string& name, const void* data, std::size_t size);

private:
    std::string m_path;
};
