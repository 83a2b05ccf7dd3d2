#pragma once

#include "operations/pocket/PocketParamManager.h"
#include "operations/pocket/PocketPathGenerator.h"
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/support/MemoryStream.h"

#include <QByteArray>

#include <memory>

// Runs a pocket job into memory; the stream fails from its failFromWrite-th write when that is set.
inline bool RunPocketJob(CPocketPathGenerator& generator, CPocketParamManager& record, QByteArray& bytes,
                         int failFromWrite = 0)
{
    CPocketPostProcessor writer;
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes, failFromWrite));
    return generator.Execute(&record, &writer);
}
