#pragma once

#include <cstdint>

// Qt's own texts (the file dialog's labels, the buttons Qt draws in its dialogs and message boxes)
// in the interface language langID, from Qt's translation files, in place of the ones loaded
// before. False when that language has none installed: Qt's texts are then English.
bool LoadQtTranslations(std::uint16_t langID);
