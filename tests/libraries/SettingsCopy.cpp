// A copy of the program's settings in a process of its own, for the tests of two copies running at
// once: settings_copy <settings file> <bundle folder>. It loads the settings as a start does and
// says "loaded"; then each line "<key>=<value>" on its input changes that setting in memory, and the
// line "exit" writes the settings as the program's end does and says "saved" or "failed".
#include "common/Constants.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ProfileSection.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: settings_copy <settings file> <bundle folder>\n");
        return 2;
    }
    CProfileSection::SetStoreFile(QString::fromLocal8Bit(argv[1]));
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    prefs->SetLibraryFolder(QString::fromLocal8Bit(argv[2]));
    prefs->Load();
    std::printf("loaded\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line) && line != "exit") {
        const QString text = QString::fromStdString(line);
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0) {
            std::fprintf(stderr, "settings_copy: no setting in \"%s\"\n", line.c_str());
            return 2;
        }
        const QString key = text.left(equals);
        const QString value = text.mid(equals + 1);
        if (key == KEY_UNIT)
            prefs->Unit = value.toInt();
        else if (key == KEY_SPEED_UNIT)
            prefs->SpeedUnit = value.toInt();
        else if (key == KEY_USE_SAVED_SETTING)
            prefs->UseSavedSetting = value.toInt();
        else if (key == KEY_LANG_ID)
            prefs->LangID = static_cast<std::uint16_t>(value.toUInt());
        else if (key == KEY_SELECT_DEVICE)
            prefs->SetSelectDevice(value);
        else if (key == KEY_SELECT_MATERIAL)
            prefs->SetSelectMaterial(value);
        else if (key == KEY_SELECT_TOOL)
            prefs->SetSelectTool(value);
        else if (key == KEY_STOCKER_NO)
            prefs->StockerNo = value.toInt();
        else {
            std::fprintf(stderr, "settings_copy: unknown setting %s\n", qPrintable(key));
            return 2;
        }
    }
    const bool saved = prefs->Save();
    std::printf("%s\n", saved ? "saved" : "failed");
    std::fflush(stdout);
    return saved ? 0 : 1;
}
