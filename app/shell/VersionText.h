#pragma once

#include <QString>

#include <cstdint>

// "Ver. a.bc" for the file version a.b.c.0 and "Ver. a.bc.d" otherwise: minor and build written side
// by side (1.2.3.0 is "Ver. 1.23", 2.0.1.3 is "Ver. 2.01.3"). versionMS holds a and b, versionLS c and d.
QString FormatVersionText(std::uint32_t versionMS, std::uint32_t versionLS);

// The version text of the language bundle in use; empty when it has no version block.
QString BundleVersionText();
