/*
 * Lets a test hand fixed shape settings to code that reads a milling page, then check which
 * settings it read and in what order. Getters that return a value build the text of their call and
 * pass it, with the matching field of v, to the private Log, which appends the text to the list
 * behind the log pointer and hands the field back. Shape and size choices change the logged text
 * but not the returned value, so a wrong choice shows in the log alone.
 */
#pragma once

#include "operations/MillingPage.h"

#include <QString>
#include <QStringList>

// A shape page that returns the values it was given and logs every call to the page contract,
// with the shape and size choice (combo string ids) each getter received, e.g. "GetSize(1307,1312)".
class CFakeMillingPage : public CMillingPage
{
public:
    // Numbers start at zero and flags at false, so a test sets just the fields its shape reads.
    struct Values
    {
        int shapeSpec = 0, sizeSpec = 0;
        CVector start, end, size, center;
        int shapeType = 0;
        double depth = 0, toolUpHeight = 0, offset = 0, startExtension = 0, endExtension = 0, angle = 0, width = 0;
        int chamferSide = 0;
        bool cornerSquaring = false, cornersOnly = false, resetZOrigin = false, chamferEdge = false, drillMode = false;
        double chamferWidth = 0, cornerR = 0, grooveWidth = 0;
    };

    CFakeMillingPage() = default;
    // Takes a copy, so later changes have to go through v and not through the caller's object.
    explicit CFakeMillingPage(const Values& values) : v(values) {}

    void UpdateValues() override { Log(QStringLiteral("UpdateValues")); }
    // The two ids leave through the reference parameters, so this getter logs with the overload
    // that returns nothing and then fills both.
    void GetShapeSpec(int& nShapeSpec, int& nSizeSpec) override
    {
        Log(QStringLiteral("GetShapeSpec"));
        nShapeSpec = v.shapeSpec;
        nSizeSpec = v.sizeSpec;
    }
    CVector GetStartPoint(int spec) override { return Log(QStringLiteral("GetStartPoint(%1)").arg(spec), v.start); }
    CVector GetEndPoint(int spec) override { return Log(QStringLiteral("GetEndPoint(%1)").arg(spec), v.end); }
    int GetShapeType(int spec) override { return Log(QStringLiteral("GetShapeType(%1)").arg(spec), v.shapeType); }
    CVector GetSize(int spec, int sizeSpec) override
    {
        return Log(QStringLiteral("GetSize(%1,%2)").arg(spec).arg(sizeSpec), v.size);
    }
    CVector GetCenterPoint(int spec) override { return Log(QStringLiteral("GetCenterPoint(%1)").arg(spec), v.center); }
    double GetDepth() override { return Log(QStringLiteral("GetDepth"), v.depth); }
    double GetToolUpHeight() override { return Log(QStringLiteral("GetToolUpHeight"), v.toolUpHeight); }
    double GetOffset() override { return Log(QStringLiteral("GetOffset"), v.offset); }
    double GetStartExtension() override { return Log(QStringLiteral("GetStartExtension"), v.startExtension); }
    double GetEndExtension() override { return Log(QStringLiteral("GetEndExtension"), v.endExtension); }
    double GetAngle() override { return Log(QStringLiteral("GetAngle"), v.angle); }
    double GetWidth() override { return Log(QStringLiteral("GetWidth"), v.width); }
    int GetChamferSide() override { return Log(QStringLiteral("GetChamferSide"), v.chamferSide); }
    bool IsCornerSquaring() override { return Log(QStringLiteral("IsCornerSquaring"), v.cornerSquaring); }
    bool IsCornersOnly() override { return Log(QStringLiteral("IsCornersOnly"), v.cornersOnly); }
    bool IsResetZOrigin() override { return Log(QStringLiteral("IsResetZOrigin"), v.resetZOrigin); }
    double GetChamferWidth() override { return Log(QStringLiteral("GetChamferWidth"), v.chamferWidth); }
    bool IsChamferEdge() override { return Log(QStringLiteral("IsChamferEdge"), v.chamferEdge); }
    double GetCornerR() override { return Log(QStringLiteral("GetCornerR"), v.cornerR); }
    double GetGrooveWidth() override { return Log(QStringLiteral("GetGrooveWidth"), v.grooveWidth); }
    bool IsDrillMode() override { return Log(QStringLiteral("IsDrillMode"), v.drillMode); }

    // Read anew on every getter call, so a test may change a field between two runs of the code
    // under test.
    Values v;
    // Shared with a recording viewer, so getters and setters show in one order.
    QStringList* log = &m_ownLog;

private:
    // T is deduced from the field, so one template serves vectors, numbers and flags without
    // converting them.
    template <class T>
    T Log(const QString& call, T value)
    {
        log->append(call);
        return value;
    }
    void Log(const QString& call) { log->append(call); }

    QStringList m_ownLog;
};
