/*
 * Looks strings up in a table read once, at the first call, from the XML compiled into the
 * program.
 */
#include "app/shell/ProgramResources.h"

#include "common/ResourceModule.h"

#include <QHash>

QString LoadProgramString(int id)
{
    static const QHash<int, QString> table = [] {
        QHash<int, QString> strings;
        CResourceModule::ReadStringTable(QStringLiteral(":/program/strings.xml"), strings);
        return strings;
    }();
    return table.value(id);
}
