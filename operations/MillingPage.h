#pragma once

#include "operations/Vector.h"

#include <vector>

class CAbstractParamManager;
class CAbstractViewer;

// What the factory reads from a shape page. Every shape page of the user interface implements it;
// a getter a page does not override yields zero, false or nothing. Lengths are millimetres.
class CMillingPage
{
public:
    virtual ~CMillingPage() = default;

    // Shows the page's values again, e.g. after the length unit changed.
    virtual void UpdateDisplay() {}
    // Puts the lower-left corner first and redraws; called after the corners were refused as reversed.
    virtual void ReorderCorners() {}
    // The string ids of the selected entries of the shape and the size combo boxes.
    virtual void GetShapeSpec(int& nShapeSpec, int& nSizeSpec)
    {
        nShapeSpec = 0;
        nSizeSpec = 0;
    }
    // Reads the page's controls into its values.
    virtual void UpdateValues() {}
    virtual CVector GetStartPoint(int /*nShapeSpec*/) { return {}; }
    virtual CVector GetEndPoint(int /*nShapeSpec*/) { return {}; }
    virtual int GetShapeType(int /*nShapeSpec*/) { return 0; }
    // Radii.
    virtual CVector GetSize(int /*nShapeSpec*/, int /*nSizeSpec*/) { return {}; }
    virtual double GetDepth() { return 0.0; }
    virtual double GetToolUpHeight() { return 0.0; }
    // Side factor of a line.
    virtual double GetOffset() { return 0.0; }
    virtual double GetStartExtension() { return 0.0; }
    virtual double GetEndExtension() { return 0.0; }
    // Degrees.
    virtual double GetAngle() { return 0.0; }
    virtual double GetWidth() { return 0.0; }
    // Only shown in the preview.
    virtual CVector GetCenterPoint(int /*nShapeSpec*/) { return {}; }
    virtual int GetChamferSide() { return 0; }
    virtual bool IsCornerSquaring() { return false; }
    virtual bool IsCornersOnly() { return false; }
    virtual bool IsResetZOrigin() { return false; }
    virtual double GetChamferWidth() { return 0.0; }
    virtual bool IsChamferEdge() { return false; }
    virtual double GetCornerR() { return 0.0; }
    // Only shown in the preview.
    virtual double GetGrooveWidth() { return 0.0; }
    virtual bool IsDrillMode() { return false; }
    // Upper bounds for the page's numeric input; no page has any.
    virtual std::vector<double> GetInputLimits() { return {}; }

    // Reads the page and refills the shape fields of rec; every other field is reset, the stocker
    // number kept.
    void FillParamManager(CAbstractParamManager& rec);
    // Reads the page and hands every value a preview may show to viewer.
    void PushToViewer(CAbstractViewer& viewer);
};
