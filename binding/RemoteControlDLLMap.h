#pragma once

#include "binding/AbstractRemoteControlDLL.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// The bindings of the four machine models under their printer-driver names, with one current model,
// one object per process. At most the current binding is loaded.
class CRemoteControlDLLMap
{
public:
    static CRemoteControlDLLMap* GetInstance();
    // Unloads and drops the process-wide map; the next GetInstance builds a fresh one (tests).
    static void ResetInstance();

    CRemoteControlDLLMap(const CRemoteControlDLLMap&) = delete;
    CRemoteControlDLLMap& operator=(const CRemoteControlDLLMap&) = delete;
    ~CRemoteControlDLLMap();

    // Appends the supported driver names in the order machines are looked for: Tobrin, Drumo,
    // Vesko, Halvo.
    static void GetSupportedDriverNames(QStringList& names);

    void SetCurrentModel(const QString& driverName) { m_strCurrentModel = driverName; }
    // The printer's driver becomes the current model; unchanged when the printer is not installed.
    void SetCurrentModelByPrinter(const QString& printerName);
    QString GetCurrentModel() const { return m_strCurrentModel; }
    // The binding of the current model; null when it has none.
    CAbstractRemoteControlDLL* GetCurrentBinding() const;

    // The current binding's operations; without a binding Load fails with 1305 and a read with 4038.
    bool Load(int* pError);
    void Unload();
    bool GetActualPosition(double xyz[3], int* pError);

    // Makes driverName's model current: the current binding is unloaded first, then the new one is
    // loaded. When that fails, whatever it loaded is released and the previous model is made current
    // and loaded again, so a working machine stays bound; false with the new binding's error id.
    bool ChangeModel(const QString& driverName, int* pError);

    // Deletes every binding (at exit, after Unload).
    void DeleteAll();

private:
    CRemoteControlDLLMap();

    QString m_strCurrentModel;
    std::map<QString, std::unique_ptr<CAbstractRemoteControlDLL>> m_bindings;

    static std::unique_ptr<CRemoteControlDLLMap> s_instance;
};
