/*
 * Holds the do-nothing default tool filter and the filtering pass that subclasses can run with
 * their own predicate.
 */
#include "operations/AbstractToolSelector.h"

#include "common/Units.h"

#include <limits>

void CAbstractToolSelector::Select(int, QStringList*, const QStringList*, const QStringList*, double)
{
}

void CAbstractToolSelector::Keep(QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                                 const std::function<bool(const Candidate&)>& admits)
{
    if (!pNames)
        return;
    QStringList kept;
    for (qsizetype i = 0; i < pNames->size(); ++i) {
        // The lists run in parallel, so the first index without a partner ends the scan and later
        // names go too.
        if (!pTypes || !pValues || i >= pTypes->size() || i >= pValues->size())
            break;
        double diameter = 0.0;
        if (!ParseDouble(pValues->at(i), diameter))
            diameter = std::numeric_limits<double>::quiet_NaN();
        if (admits({pTypes->at(i), diameter}))
            kept.append(pNames->at(i));
    }
    *pNames = kept;
}
