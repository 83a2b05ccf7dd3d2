#include "tests/operations/SurfaceJobRun.h"
#include "tests/support/JobChecker.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace SurfaceTest;
constexpr double kRounding = 0.008; // device units of 0.01 mm, in x and y together
constexpr double kCell = 0.1;       // resolution of the stock model

using Facing = SurfaceJob;

std::string Describe(const Facing& f)
{
    return QString::asprintf("(%.3f, %.3f)-(%.3f, %.3f) top %.3f depth %.3f up %.3f R %.3f pitch %.3f Rp %.3f "
                             "reset %d stocker %d",
                             f.x0, f.y0, f.x1, f.y1, f.top, f.depth, f.up, f.R, f.pitch, f.Rp, f.resetZ, f.stocker)
        .toStdString();
}

// A random area with its tool and conditions, anywhere in what the checks and the cut dialog accept:
// an area at least as wide as the tool, often barely, and a path interval up to the tool's diameter
// (just short of it: passes exactly a diameter apart only touch).
Facing RandomFacing(std::mt19937& rng)
{
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const auto Side = [&](double lo) { return rng() % 4 == 0 ? lo + U(0.0, 0.3) : U(lo + 0.3, 14); };
    Facing f;
    f.R = U(0.5, 2.0);
    f.pitch = U(0.3, 1.98) * f.R;
    f.Rp = U(0.2, 1.0);
    f.up = U(0.5, 3.0);
    f.top = rng() % 2 ? 0.0 : U(-2.0, 3.0);
    f.depth = rng() % 6 == 0 ? 0.0 : U(0.1, 2.5);
    f.x0 = U(-5, 5);
    f.y0 = U(-5, 5);
    f.x1 = f.x0 + Side(2 * f.R);
    f.y1 = f.y0 + Side(2 * f.R);
    f.resetZ = rng() % 2;
    f.stocker = static_cast<int>(rng() % 3);
    return f;
}

// Every random area is faced to its depth all over, with the tool centre never leaving it below the
// work top, no ramp steeper than the ramp angle and no fast move into uncut stock, on either
// machine direction.
TEST(SurfaceProperties, RandomAreasAreFacedAllOverToTheirDepth)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Drumo"), CPrivateScheduler::ShippedPpd(QStringLiteral("drumo"))));
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"))));
    std::mt19937 rng(1739);
    for (int n = 0; n < 40; ++n) {
        const Facing f = RandomFacing(rng);
        CSelectedDeviceGuard device(n % 2 ? QStringLiteral("Drumo") : QStringLiteral("Halvo"));
        SCOPED_TRACE(Describe(f));
        CSurfacePathGenerator generator;
        CSurfaceParamManager record = SurfaceRecord(f);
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
