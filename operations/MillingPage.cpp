/*
 * Hands the values of a shape page to either a parameter record or a preview viewer. Both methods
 * first have the page read its controls, then ask for the shape and size ids, and pass those to
 * the getters that depend on the selection. The record alone takes the shape type, chamfer side
 * and flags; the viewer alone takes the centre point and groove width.
 */
#include "operations/MillingPage.h"

#include "operations/AbstractParamManager.h"
#include "operations/AbstractViewer.h"

void CMillingPage::FillParamManager(CAbstractParamManager& rec)
{
    UpdateValues();
    // Must precede the assignments, which it would otherwise wipe out.
    rec.Reset();
    int spec = 0;
    int sizeSpec = 0;
    GetShapeSpec(spec, sizeSpec);
    rec.m_vStart = GetStartPoint(spec);
    rec.m_vEnd = GetEndPoint(spec);
    rec.m_vSize = GetSize(spec, sizeSpec);
    rec.m_dWidth = GetWidth();
    rec.m_nShapeType = GetShapeType(spec);
    rec.m_dDepth = GetDepth();
    rec.m_dToolUpHeight = GetToolUpHeight();
    rec.m_dOffset = GetOffset();
    rec.m_dStartExtension = GetStartExtension();
    rec.m_dEndExtension = GetEndExtension();
    rec.m_dAngle = GetAngle();
    rec.m_nChamferSide = GetChamferSide();
    rec.m_bCornerSquaring = IsCornerSquaring();
    rec.m_bCornersOnly = IsCornersOnly();
    rec.m_bResetZOrigin = IsResetZOrigin();
    rec.m_dChamferWidth = GetChamferWidth();
    rec.m_bChamferEdge = IsChamferEdge();
    rec.m_dCornerR = GetCornerR();
    rec.m_bDrillMode = IsDrillMode();
}

void CMillingPage::PushToViewer(CAbstractViewer& viewer)
{
    UpdateValues();
    // Zeroed first, so an override that leaves an id unset still passes on a defined value.
    int spec = 0;
    int sizeSpec = 0;
    GetShapeSpec(spec, sizeSpec);
    viewer.SetStartPoint(GetStartPoint(spec));
    viewer.SetEndPoint(GetEndPoint(spec));
    viewer.SetSize(GetSize(spec, sizeSpec));
    viewer.SetWidth(GetWidth());
    viewer.SetDepth(GetDepth());
    viewer.SetToolUpHeight(GetToolUpHeight());
    viewer.SetOffset(GetOffset());
    viewer.SetStartExtension(GetStartExtension());
    viewer.SetEndExtension(GetEndExtension());
    viewer.SetAngle(GetAngle());
    viewer.SetCenterPoint(GetCenterPoint(spec));
    viewer.SetChamferWidth(GetChamferWidth());
    viewer.SetCornerR(GetCornerR());
    viewer.SetGrooveWidth(GetGrooveWidth());
}
