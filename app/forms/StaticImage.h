#pragma once

class QLabel;

// Puts bitmap `bitmapId` of the program's own resources (not the language bundle) into a picture
// control, replacing what it showed; a bitmap the program lacks leaves the control empty. False then.
bool SetStaticBitmap(QLabel* control, unsigned int bitmapId);

// Takes the picture out of a picture control.
void ClearStaticImage(QLabel* control);
