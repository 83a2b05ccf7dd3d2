/*
 * Carries XML elements from one document to another as text: KeepEntry serializes an element, and
 * WriteKeptEntries parses that text and attaches the result below the new parent.
 */
#include "libraries/KeptEntries.h"

#include <QDomDocument>
#include <QTextStream>

tagKEPTENTRY KeepEntry(const QString& key, const QDomElement& element)
{
    QString xml;
    QTextStream stream(&xml);
    element.save(stream, 0);
    return {key, xml};
}

bool WriteKeptEntries(QDomElement parent, const CKeptEntries& kept)
{
    if (parent.isNull())
        return false;
    for (const tagKEPTENTRY& entry : kept) {
        QDomDocument source;
        if (!source.setContent(entry.Xml, false))
            return false;
        // A node belongs to the document that made it, so it is imported, children included,
        // before it is appended.
        const QDomNode copy = parent.ownerDocument().importNode(source.documentElement(), true);
        // Entries appended before a failure stay below parent.
        if (copy.isNull() || parent.appendChild(copy).isNull())
            return false;
    }
    return true;
}
