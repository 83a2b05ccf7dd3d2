#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Tool types as the cut dialog passes them to the selectors.
namespace ToolTypeText {
inline const QString Straight = QStringLiteral("1");
inline const QString Chamfer = QStringLiteral("2");
inline const QString Drill = QStringLiteral("3");
} // namespace ToolTypeText

// Filters the cut dialog's tool list down to the tools a shape admits in a mode. The dialog passes,
// index by index, each tool's name, its type as text ("1" straight, "2" chamfer, "3" drill) and its
// diameter as text ("%.2f"), and dLimit = the machine's shank diameter. Only pNames changes. The
// base admits every tool.
class CAbstractToolSelector
{
public:
    virtual ~CAbstractToolSelector() = default;

    virtual void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                        double dLimit);

protected:
    // One offered tool: its type text and its diameter read back from its text (NaN when unreadable,
    // so no comparison admits it).
    struct Candidate
    {
        QString type;
        double diameter;
    };

    // Keeps in pNames, in their order, the tools that admits accepts; a name without a type and a
    // diameter text at its index is dropped.
    static void Keep(QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                     const std::function<bool(const Candidate&)>& admits);
};
