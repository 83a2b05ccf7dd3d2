#pragma once

#include <QString>

// String 57344 of the program's own resources: the application's title ("Dravik"), which names the
// settings store and the data folder and is known before any language bundle is loaded.
constexpr int IDS_APPLICATION_TITLE = 57344;

// A string of the program's own string table (compiled into the program); empty when it has none.
QString LoadProgramString(int id);
