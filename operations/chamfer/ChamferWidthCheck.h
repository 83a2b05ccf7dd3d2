#pragma once

#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/PreferenceInfo.h"

#include <QString>

// Checks shared by the shapes that chamfer an edge with a V tool.
namespace ChamferCheck {

constexpr double kMaxWidth = 5.0; // mm

// The id with its plain text.
inline int Fail(int id, QString& strMessage)
{
    strMessage = CResourceModule::LoadString(id);
    return id;
}

// A chamfer width outside (0, 5] mm: the message that names the range in the unit shown, else 0.
inline int Width(double dWidth, QString& strMessage)
{
    if (dWidth > 0.0 && dWidth <= kMaxWidth)
        return 0;
    const bool inch = CPreferenceInfo::GetInstance()->Unit == 1;
    return Fail(inch ? MessageId::ChamferWidthRangeInch : MessageId::ChamferWidthRangeMm, strMessage);
}

} // namespace ChamferCheck
