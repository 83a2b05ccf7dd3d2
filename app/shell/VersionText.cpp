/*
 * Unpacks a file version from two 32-bit values and writes it as the text shown to the user.
 */
#include "app/shell/VersionText.h"

#include "libraries/ModuleVersionGetter.h"

QString FormatVersionText(std::uint32_t versionMS, std::uint32_t versionLS)
{
    // Each value holds two 16-bit numbers, the higher one first: 0x00010002 gives major 1 and
    // minor 2, 0x00030000 build 3 and revision 0.
    const unsigned major = versionMS >> 16;
    const unsigned minor = versionMS & 0xFFFF;
    const unsigned build = versionLS >> 16;
    const unsigned revision = versionLS & 0xFFFF;
    if (revision == 0)
        return QString::asprintf("Ver. %u.%u%u", major, minor, build);
    return QString::asprintf("Ver. %u.%u%u.%u", major, minor, build, revision);
}

QString BundleVersionText()
{
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    if (!CModuleVersionGetter::GetVersionInfo(CModuleVersionGetter::GetModulePath(), &ms, &ls, nullptr))
        return QString();
    return FormatVersionText(ms, ls);
}
