#pragma once

#include "binding/ControlLibraryBinding.h"
#include "tests/binding/FakeControlState.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <string>

// The folder of a variant of the fake control libraries (tests/binding/CMakeLists.txt).
inline QString FakeLibraryFolder(const QString& variant)
{
    return QStringLiteral(DRAVIK_FAKE_LIBRARIES "/") + variant;
}

// Whether the library at path is loaded in this process.
inline bool IsLibraryLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The state of the loaded fake library at path; null when it is not loaded.
inline FakeControlState* LoadedFakeState(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto state = reinterpret_cast<FakeControlStateFunction>(dlsym(handle, "FakeControlLibraryState"));
    // The binding keeps its own reference; the state lives as long as that one.
    dlclose(handle);
    return state ? state() : nullptr;
}

// Points the control bindings at a fake variant and records what the fakes load and unload.
class CFakeLibraryScope
{
public:
    explicit CFakeLibraryScope(const QString& variant)
        : m_logPath(m_dir.filePath(QStringLiteral("load.log")).toStdString())
    {
        CControlLibraryBinding::SetLibraryFolder(FakeLibraryFolder(variant));
        setenv("DRAVIK_FAKE_LIBRARY_LOG", m_logPath.c_str(), 1);
    }
    ~CFakeLibraryScope()
    {
        unsetenv("DRAVIK_FAKE_LIBRARY_LOG");
        CControlLibraryBinding::SetLibraryFolder(QString());
    }
    CFakeLibraryScope(const CFakeLibraryScope&) = delete;
    CFakeLibraryScope& operator=(const CFakeLibraryScope&) = delete;

    // "load halvo", "unload halvo", ... in the order they happened.
    QStringList Events() const
    {
        QFile log(QString::fromStdString(m_logPath));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    std::string m_logPath;
};
