/*
 * Puts a program bitmap into a label, removing the old picture first so that a failed load leaves
 * none behind.
 */
#include "app/StaticBitmap.h"

#include "app/ProgramResources.h"

#include <QLabel>
#include <QPixmap>

void SetStaticBitmap(QLabel* label, int bitmapID)
{
    if (!label)
        return;
    ClearStaticImage(label);
    const QPixmap picture(ProgramBitmapPath(bitmapID));
    if (!picture.isNull())
        label->setPixmap(picture);
}

void ClearStaticImage(QLabel* label)
{
    if (label)
        label->setPixmap(QPixmap());
}
