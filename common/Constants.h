#pragma once

#include <QString>

// Names the program shares everywhere: the settings store, and the printer-driver names that
// identify the four machine models (compared exactly and case-sensitively).
inline const QString COMPANY_NAME = QStringLiteral("Mevorn Corporation");
inline const QString SECTION_SETTINGS = QStringLiteral("Settings");

inline const QString KEY_SELECT_DEVICE = QStringLiteral("SelectDevice");
inline const QString KEY_UNIT = QStringLiteral("Unit");
inline const QString KEY_SPEED_UNIT = QStringLiteral("SpeedUnit");
inline const QString KEY_USE_SAVED_SETTING = QStringLiteral("UseSavedSetting");
inline const QString KEY_LANG_ID = QStringLiteral("LangID");
inline const QString KEY_SELECT_MATERIAL = QStringLiteral("SelectMaterial");
inline const QString KEY_SELECT_TOOL = QStringLiteral("SelectTool");
inline const QString KEY_STOCKER_NO = QStringLiteral("StockerNo");

inline const QString DEVICE_NAME_TOBRIN = QStringLiteral("Mevorn Tobrin"); // machine id 11
inline const QString DEVICE_NAME_HALVO = QStringLiteral("Mevorn Halvo");   // machine id 12
inline const QString DEVICE_NAME_VESKO = QStringLiteral("Mevorn Vesko");   // machine id 21
inline const QString DEVICE_NAME_DRUMO = QStringLiteral("Mevorn Drumo");   // machine id 101
