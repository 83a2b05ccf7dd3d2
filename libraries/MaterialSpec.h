#pragma once

#include "libraries/KeptEntries.h"
#include "libraries/MaterialParam.h"
#include "libraries/OrdinalMap.h"

#include <QString>

// Materials by display name.
using CMaterialMap = TOrdinalMap<tagMATERIALPARAM>;
// Material classes by MeltKey text immediately followed by HardKey text ("13").
using CMillingParamMap = TOrdinalMap<tagMATERIALPARAM>;

// One material library: all materials of one machine.
struct tagMATERIALSPEC
{
    static constexpr int LIBRARY_VERSION_CAPACITY = 32;
    static constexpr int MACHINE_NAME_CAPACITY = 1024;

    QString LibraryVersion;
    QString MachineName;      // identifies the library: a user library replaces a shipped one
    int MachineID = 0;
    CMaterialMap MaterialMap;
    CMillingParamMap MillingParamMap;
    CKeptEntries UnreadMaterials; // MaterialInfo entries the reader left out, by MaterialName
    QString FilePath;         // not part of the file

    bool operator==(const tagMATERIALSPEC&) const = default;
};
