#pragma once

class QLabel;

// Shows picture bitmapID of the program's own resources (not the language bundle's) in label; a
// picture the program lacks leaves the label empty.
void SetStaticBitmap(QLabel* label, int bitmapID);

// Removes the picture label shows.
void ClearStaticImage(QLabel* label);
