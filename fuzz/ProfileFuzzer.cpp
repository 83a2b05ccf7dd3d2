// One profile reader on any bytes: it must refuse or read them, without a crash, a hang or
// unbounded memory. DRAVIK_PROFILE_KIND picks the reader: 1 machine, 2 tool, 3 material, 4 cutting
// conditions.
#include "common/MessageService.h"
#include "fuzz/FuzzInput.h"
#include "libraries/MachineLib.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/ToolLib.h"

namespace {

// The readers' messages are expected here; they are not the finding.
class CSilentMessageService final : public IMessageService
{
public:
    int ShowMessage(int, const QString&, unsigned) override { return MessageBoxResult::Ok; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSilentMessageService silent;
    static IMessageService* installed = SetMessageService(&silent);
    static CFuzzFolder folder;
    (void)installed;
    const QString path = QString::fromStdString(folder.Write("profile.xml", data, size));
#if DRAVIK_PROFILE_KIND == 1
    CMachineLib().Load(path);
#elif DRAVIK_PROFILE_KIND == 2
    CToolLib().Load(path, {});
#elif DRAVIK_PROFILE_KIND == 3
    CMaterialLib().Load(path, {});
#elif DRAVIK_PROFILE_KIND == 4
    // What was read is written and read again: the one profile the program writes back.
    CMillParamLib lib;
    if (lib.Load(path) && lib.Save(path))
        CMillParamLib().Load(path);
#else
#error "DRAVIK_PROFILE_KIND must be 1 to 4"
#endif
    return 0;
}
