#pragma once

#include <QSize>
#include <QString>

// Renders the drawing svgPath into an opaque PNG of exactly `size` pixels on white. The drawing's
// view box must have that size, so its coordinates are the bitmap's pixels and nothing is scaled.
// Returns false with a reason in *error when the drawing is unreadable, has another size or the
// bitmap cannot be written.
bool RenderSvgToPng(const QString& svgPath, const QString& pngPath, QSize size, QString* error);
