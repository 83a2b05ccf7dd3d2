#pragma once

// Creates the process's QGuiApplication on first call (fonts and text drawing need one); it lives
// until the process ends. Tests run under the offscreen platform.
void EnsureGuiApplication();
