#include "operations/chamfer/ChamferViewer.h"
#include "operations/line/LineViewer.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/PreviewBitmaps.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

using namespace preview_bitmaps;

// A viewer's labels as places on its picture.
template <class ViewerLabel>
std::vector<Label> PlacesOf(std::span<const ViewerLabel> labels)
{
    using ViewerKind = CAbstractViewer::LabelKind;
    std::vector<Label> places;
    for (const ViewerLabel& label : labels) {
        const CAbstractViewer::LabelPlace& p = label.place;
        const Kind kind = p.kind == ViewerKind::Point           ? Point
                          : p.kind == ViewerKind::LengthOneLine ? LengthOneLine
                                                                : LengthOverUnit;
        const Align align = p.align == IPreviewCanvas::AlignLeft    ? Left
                            : p.align == IPreviewCanvas::AlignRight ? Right
                                                                    : Centre;
        places.push_back({p.left, p.top, p.right, p.bottom, kind, align});
    }
    return places;
}

class LineChamferPreviewBitmaps : public testing::TestWithParam<int>
{
};

// The Line and Chamfer pictures are checked against the label places of their viewers.
TEST_P(LineChamferPreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (unsigned int id = 1726; id <= 1733; ++id) {
        const auto places = id <= 1727 ? PlacesOf(CChamferViewer::LabelsOf(id)) : PlacesOf(CLineViewer::LabelsOf(id));
        ExpectDrawingWithLabelPlacesBlank(static_cast<int>(id), places);
    }
}

// Each side and each option has its own picture: the side is shown only by the picture.
TEST_P(LineChamferPreviewBitmaps, EverySideAndOptionHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    ExpectDistinctPictures(PictureRange(1726, 1733));
}

INSTANTIATE_TEST_SUITE_P(Languages, LineChamferPreviewBitmaps, testing::Values(1033, 1041));

} // namespace
