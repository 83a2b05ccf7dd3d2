#pragma once

#include "libraries/PreferenceInfo.h"
#include "operations/surface/SurfaceParamManager.h"
#include "operations/surface/SurfacePathGenerator.h"
#include "operations/surface/SurfacePostProcessor.h"
#include "tests/support/MemoryStream.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Runs a surface job into memory; the stream fails from its failFromWrite-th write when that is set.
inline bool RunSurfaceJob(CSurfacePathGenerator& generator, CSurfaceParamManager& record, QByteArray& bytes,
                          int failFromWrite = 0)
{
    CSurfacePostProcessor writer;
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes, failFromWrite));
    return generator.Execute(&record, &writer);
}

// Selects a machine by name for one test and restores the previous selection.
class CSelectedDeviceGuard
{
public:
    explicit CSelectedDeviceGuard(const QString& name) : m_saved(CPreferenceInfo::GetInstance()->GetSelectDevice())
    {
        CPreferenceInfo::GetInstance()->SetSelectDevice(name);
    }
    ~CSelectedDeviceGuard() { CPreferenceInfo::GetInstance()->SetSelectDevice(m_saved); }
    CSelectedDeviceGuard(const CSelectedDeviceGuard&) = delete;
    CSelectedDeviceGuard& operator=(const CSelectedDeviceGuard&) = delete;

private:
    QString m_saved;
};
