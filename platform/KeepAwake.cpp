/*
 * Hands all callers one shared, stateless no-op object.
 */
#include "platform/KeepAwake.h"

namespace {

class CNoKeepAwake final : public IKeepAwake
{
public:
    void Hold() override {}
    void Release() override {}
};

} // namespace

IKeepAwake& SystemKeepAwake()
{
    // Built once, on the first call, even if threads race.
    static CNoKeepAwake keepAwake;
    return keepAwake;
}
