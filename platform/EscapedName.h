#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class HexCase
{
    Lower,
    Upper,
};

// Letters, digits, '-' and '_': the bytes a shared name or lock file name keeps as they are.
bool IsPlainNameByte(unsigned char c);

// The name with every byte but the plain ones written as '%' and two hex digits, so that no slash
// appears and distinct names stay distinct.
std::string EscapeName(std::string_view name, HexCase hexCase);

// The name back from EscapeName with HexCase::Upper; false for text that it never makes.
bool UnescapeName(std::string_view text, std::string& name);

// Two hex digits a byte.
std::string HexDigits(std::span<const std::uint8_t> bytes, HexCase hexCase);
