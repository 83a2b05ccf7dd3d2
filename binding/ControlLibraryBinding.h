#pragma once

#include "binding/AbstractRemoteControlDLL.h"

#include <QString>

class IRemoteConnectAPI;

// The binding of a model whose control library is loaded at run time by absolute path
// (<folder>/lib<name>.so, never a search path) and used through the interface objects it exports:
// the connect interface and the model's own interface, each checked by its version text. The
// Halvo and Vesko bindings differ only in their library, model export and version, and the read
// of the origin.
class CControlLibraryBinding : public CAbstractRemoteControlDLL
{
public:
    ~CControlLibraryBinding() override = default;

    // Loads the library; the handle is kept even when a later step fails, until Unload.
    bool Load(int* pError) final;
    void Unload() final;
    // Connect, current position, origin, disconnect; nothing is called unless both interfaces are held.
    bool GetActualPosition(double xyz[3], int* pError) final;

    bool IsModuleLoaded() const { return m_hModule != nullptr; }
    bool HasInterfaces() const { return m_pConnect != nullptr && HasModelInterface(); }

    // Where the control libraries are loaded from: the executable's folder unless set; tests point it
    // at their own libraries. An empty folder restores the default.
    static void SetLibraryFolder(const QString& folder);
    static QString LibraryFolder();
    // The library file of this binding.
    QString LibraryPath() const;

protected:
    struct Library
    {
        const char* name;         // lib<name>.so
        const char* modelExport;  // export returning the model interface
        const char* modelVersion; // its version text
    };

    explicit CControlLibraryBinding(const Library& library) : m_library(library) {}

    // Calls the model export, keeps the interface and returns its version text (null without one).
    virtual const char* TakeModelInterface(void* exportFunction) = 0;
    virtual void ClearModelInterface() = 0;
    virtual bool HasModelInterface() const = 0;
    // The current and origin positions in micrometres, six axes each, from the model interface.
    virtual bool ReadCurrentPosition(int position[6]) = 0;
    virtual bool ReadOrigin(int origin[6]) = 0;

private:
    const Library m_library;
    void* m_hModule = nullptr;
    IRemoteConnectAPI* m_pConnect = nullptr;
};
