/*
 * Links the CReadFailures objects of a thread into a stack, from t_innermost outward through
 * m_outer, so Note needs no reference to any of them.
 */
#include "libraries/ReadFailures.h"

#include <algorithm>

namespace {

thread_local CReadFailures* t_innermost = nullptr;

} // namespace

CReadFailures::CReadFailures() : m_outer(t_innermost)
{
    t_innermost = this;
}

CReadFailures::~CReadFailures()
{
    // Holds only when objects die on their own thread in reverse order of construction, as locals
    // do.
    t_innermost = m_outer;
}

const CReadFailures::Failure* CReadFailures::First() const
{
    return m_failures.empty() ? nullptr : &m_failures.front();
}

const CReadFailures::Failure* CReadFailures::FirstListing() const
{
    const auto found = std::find_if(m_failures.begin(), m_failures.end(), [](const Failure& f) { return f.listing; });
    return found == m_failures.end() ? nullptr : &*found;
}

void CReadFailures::Note(const QString& path, int error, bool listing)
{
    for (CReadFailures* failures = t_innermost; failures; failures = failures->m_outer)
        failures->m_failures.push_back({path, error, listing});
}
