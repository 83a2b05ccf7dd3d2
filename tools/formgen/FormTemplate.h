#pragma once

#include <QHash>
#include <QString>

// A language's forms are made at build time from one layout per form: the layout holds {{key}}
// tokens where texts and fonts go, and each language's texts file gives every key its value. So the
// languages share one layout and cannot drift apart.

// Reads a texts file: <texts><text key="...">value</text>...</texts>. Keys are letters, digits,
// '.', '_' and '-', each at most once. False with a reason in *error otherwise.
bool ReadFormTexts(const QString& path, QHash<QString, QString>* texts, QString* error);

// Replaces every {{key}} of layout by the key's value, escaped for XML text. False with a reason in
// *error when a token names no key or is not closed.
bool FillFormTemplate(const QString& layout, const QHash<QString, QString>& texts, QString* out,
                      QString* error);
