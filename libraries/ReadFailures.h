#pragma once

#include <QString>

#include <vector>

// Profile files and folders that could not be read for a reason of the system (a refused
// permission, a failing device), as against a file whose content its reader refuses or one that
// is not there. While a CReadFailures lives on a thread, every such failure there is noted in it
// and in those around it, so code far above the readers can tell a file it must read and could
// not from one that is not there.
class CReadFailures
{
public:
    struct Failure
    {
        QString path; // the file, or the folder that could not be listed whole
        int error;    // the errno of the call that failed
        bool listing; // a folder's listing
    };

    CReadFailures();
    ~CReadFailures();
    CReadFailures(const CReadFailures&) = delete;
    CReadFailures& operator=(const CReadFailures&) = delete;

    // The first failure noted, of any kind or of a listing; null when none.
    const Failure* First() const;
    const Failure* FirstListing() const;

    // Notes a failure in every CReadFailures alive on this thread.
    static void Note(const QString& path, int error, bool listing);

private:
    std::vector<Failure> m_failures;
    CReadFailures* m_outer;
};
