#pragma once

#include "libraries/KeptEntries.h"
#include "libraries/MillParam.h"
#include "libraries/OrdinalMap.h"

#include <QString>

// Saved cutting conditions by ToolName "," MaterialName; the names never hold a comma, so the
// first comma of a key separates them.
using CParamMap = TOrdinalMap<tagMILLPARAM>;

// One cutting-condition library: the user's saved conditions for one machine.
struct tagMILLPARAMSPEC
{
    static constexpr int LIBRARY_VERSION_CAPACITY = 32;
    static constexpr int MACHINE_NAME_CAPACITY = 1024;

    QString LibraryVersion;
    QString MachineName;
    int MachineID = 0;
    CParamMap ParamMap;
    CKeptEntries UnreadParams; // entries the reader left out, by their key
    QString FilePath;         // not part of the file

    bool operator==(const tagMILLPARAMSPEC&) const = default;
};

// The key of ParamMap for a tool and a material.
inline QString MillParamKey(const QString& toolName, const QString& materialName)
{
    return toolName + QLatin1Char(',') + materialName;
}
