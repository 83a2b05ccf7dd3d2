#include "app/forms/PortText.h"

QString DisplayablePort(const QString& port)
{
    const qsizetype scheme = port.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return port;
    const qsizetype authority = scheme + 3;
    qsizetype end = authority;
    while (end < port.size() && port[end] != u'/' && port[end] != u'?' && port[end] != u'#')
        ++end;
    const qsizetype at = port.lastIndexOf(u'@', end - 1);
    if (at < authority)
        return port;
    return port.left(authority) + port.mid(at + 1);
}
