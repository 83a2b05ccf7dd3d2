#pragma once

#include <climits>
#include <cstring>
#include <string_view>

// The rule by which every interface operation of the control libraries returns a text through a
// caller's (char* buf, int len) buffer. n is the text's length plus its terminating NUL:
// - a null buf asks for the size: n is returned and nothing is copied;
// - len below n: -1, the buffer is left as it was;
// - otherwise the text and its NUL are copied and n is returned.
// A text that could not be obtained is -1 without touching the buffer (the caller returns that
// itself, or calls CopyTextResult with `obtained` false).
inline int CopyTextToBuffer(std::string_view text, char* buf, int len) noexcept
{
    if (text.size() >= static_cast<std::size_t>(INT_MAX))
        return -1;
    const int n = static_cast<int>(text.size()) + 1;
    if (!buf)
        return n;
    if (len < n)
        return -1;
    if (!text.empty())
        std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    return n;
}

inline int CopyTextResult(bool obtained, std::string_view text, char* buf, int len) noexcept
{
    return obtained ? CopyTextToBuffer(text, buf, len) : -1;
}
