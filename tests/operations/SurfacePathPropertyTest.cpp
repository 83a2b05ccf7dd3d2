#include "common/Constants.h"
#include "libraries/MillParam.h"
#include "tests/operations/SurfaceJobRun.h"
#include "tests/support/JobChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

constexpr double kMaxXY = 3600, kMaxZ = 1800; // machine's fastest feeds, mm/min
constexpr double kRounding = 0.008;           // device units of 0.01 mm, in x and y together
constexpr double kCell = 0.1;                 // resolution of the stock model

// A random area with its tool and conditions, within what the cut dialog offers: a path interval no
// wider than the tool's radius.
struct Facing
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, top = 0, depth = 0, up = 0, R = 0, pitch = 0, Rp = 0;
    bool resetZ = false;
    int stocker = 0;

    std::string Describe() const
    {
        return QString::asprintf("(%.3f, %.3f)-(%.3f, %.3f) top %.3f depth %.3f up %.3f R %.3f pitch %.3f Rp %.3f "
                                 "reset %d stocker %d",
                                 x0, y0, x1, y1, top, depth, up, R, pitch, Rp, resetZ, stocker)
            .toStdString();
    }
};

Facing RandomFacing(std::mt19937& rng)
{
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    Facing f;
    f.R = U(0.5, 2.0);
    f.pitch = U(0.3, 1.0) * f.R;
    f.Rp = U(0.2, 1.0);
    f.up = U(0.5, 3.0);
    f.top = rng() % 2 ? 0.0 : U(-2.0, 3.0);
    f.depth = rng() % 6 == 0 ? 0.0 : U(0.1, 2.5);
    f.x0 = U(-5, 5);
    f.y0 = U(-5, 5);
    f.x1 = f.x0 + U(2 * f.R, 14);
    f.y1 = f.y0 + U(2 * f.R, 14);
    f.resetZ = rng() % 2;
    f.stocker = static_cast<int>(rng() % 3);
    return f;
}

CSurfaceParamManager Record(const Facing& f)
{
    CSurfaceParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, f.pitch, f.Rp, 0.2, 0};
    mp.Finish = {9000, 400, 200, 1, 1, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kMaxXY, kMaxZ, 6);
    p.m_nShapeType = ShapeType::Rectangle;
    p.m_vStart = CVector(f.x0, f.y0, f.top);
    p.m_vEnd = CVector(f.x1, f.y1, f.top);
    p.m_dDepth = f.depth;
    p.m_dToolUpHeight = f.up;
    p.m_dToolRadius = f.R;
    p.m_bResetZOrigin = f.resetZ;
    p.m_nStockerNo = f.stocker;
    return p;
}

// Every random area is faced to its depth all over, with the tool centre never leaving it below the
// work top, no ramp steeper than the ramp angle and no fast move into uncut stock, on either
// machine direction.
TEST(SurfaceProperties, RandomAreasAreFacedAllOverToTheirDepth)
{
    std::mt19937 rng(1739);
    for (int n = 0; n < 40; ++n) {
        const Facing f = RandomFacing(rng);
        CSelectedDeviceGuard device(n % 2 ? DEVICE_NAME_DRUMO : DEVICE_NAME_HALVO);
        SCOPED_TRACE(f.Describe());
        CSurfacePathGenerator generator;
        CSurfaceParamManager record = Record(f);
        QByteArray bytes;
        ASSERT_TRUE(RunSurfaceJob(generator, record, bytes));
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        const double bottom = f.top - f.depth;
        EXPECT_TRUE(CheckFrame(job));
        EXPECT_TRUE(CheckFloor(job, bottom));
        EXPECT_TRUE(CheckInside(job, InBox(f.x0 - kRounding, f.y0 - kRounding, f.x1 + kRounding, f.y1 + kRounding),
                                f.top));
        EXPECT_TRUE(CheckSpindleOnBelow(job, f.top));
        EXPECT_TRUE(CheckNoFastEntry(job, f.top, kMaxZ));
        EXPECT_TRUE(CheckDescentAngle(job, CJobTrace::kMachineTopZ, 5.0));
        EXPECT_NEAR(job.End().zShift, f.resetZ ? -f.depth : 0.0, 0.005);
        EXPECT_EQ(job.Stockers(), f.stocker ? std::vector<int>({f.stocker, 0}) : std::vector<int>());

        // The stock stands 1 mm proud of the work top; the tool reaches R beyond the area's edge.
        CMaterialModel stock(f.x0 - f.R - 1, f.y0 - f.R - 1, f.x1 + f.R + 1, f.y1 + f.R + 1, f.top + 1, kCell);
        stock.Cut(job, ToolShape::Flat(f.R));
        // Everything within the tool's reach of the area is faced: a rectangle with rounded corners.
        const Region reach = [&f](double x, double y) {
            const double dx = std::max({f.x0 - x, x - f.x1, 0.0});
            const double dy = std::max({f.y0 - y, y - f.y1, 0.0});
            return dx * dx + dy * dy <= (f.R - kCell) * (f.R - kCell);
        };
        EXPECT_TRUE(stock.CheckHeights(reach, bottom, 0.01));
        EXPECT_TRUE(stock.CheckHeights(Outside(InBox(f.x0 - f.R - kCell, f.y0 - f.R - kCell, f.x1 + f.R + kCell,
                                                     f.y1 + f.R + kCell)),
                                       f.top + 1, 0.0));
    }
}

} // namespace
