#pragma once

#include <string>

// Puts every shared object made while it lives under a prefix of its own ("dravik-test-<pid>-<n>"),
// and on destruction removes them all, those of child processes included, and restores the prefix.
class CSharedNameScope
{
public:
    CSharedNameScope();
    ~CSharedNameScope();
    CSharedNameScope(const CSharedNameScope&) = delete;
    CSharedNameScope& operator=(const CSharedNameScope&) = delete;

    bool IsValid() const { return m_valid; }
    const std::string& Prefix() const { return m_prefix; }

private:
    std::string m_prefix;
    std::string m_oldPrefix;
    bool m_valid = false;
};
