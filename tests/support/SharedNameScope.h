#pragma once

#include <optional>
#include <string>

// Puts every shared object made while it lives under a prefix of its own ("dravik-test-<pid>-<n>"),
// and on destruction removes them all, those of child processes included, and restores the prefix.
// The prefix is also put into the environment, so a device library loaded meanwhile, which has a
// name layer of its own, takes it when it first names an object.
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
    std::optional<std::string> m_oldVariable;
    bool m_valid = false;
};
