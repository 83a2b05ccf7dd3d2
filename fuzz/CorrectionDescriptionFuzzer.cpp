// The correction description on any file: its jig and probe-pin sections, then the steps of a few
// probe labels.
#include "fuzz/FuzzInput.h"
#include "halvo/CorrectionConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzFolder folder;
    const std::string path = folder.Write("correction.ini", data, size);
    CorrectionConfig config;
    config.Load(path.c_str(), "1.0");
    CorrectionStepArray steps;
    for (const char* label : {"M1_X1", "M1_Z", "R_A1"})
        config.ReadSteps(label, steps);
    return 0;
}
