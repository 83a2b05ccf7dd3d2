#pragma once

#include "operations/AbstractParamManager.h"
#include "operations/AbstractPathGenerator.h"
#include "tests/support/MemoryStream.h"

#include <QByteArray>

#include <memory>

// Runs one shape's job through its command writer into memory; the stream fails from its
// failFromWrite-th write when that is set.
template <class TWriter>
bool RunJobInMemory(CAbstractPathGenerator& generator, CAbstractParamManager& record, QByteArray& bytes,
                    int failFromWrite = 0)
{
    TWriter writer;
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes, failFromWrite));
    return generator.Execute(&record, &writer);
}
