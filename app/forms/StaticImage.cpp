#include "app/forms/StaticImage.h"

#include <QLabel>
#include <QPixmap>

bool SetStaticBitmap(QLabel* control, unsigned int bitmapId)
{
    ClearStaticImage(control);
    const QPixmap picture(QStringLiteral(":/program/bitmaps/%1.png").arg(bitmapId));
    if (picture.isNull() || !control)
        return false;
    control->setAlignment(Qt::AlignCenter);
    control->setPixmap(picture);
    return true;
}

void ClearStaticImage(QLabel* control)
{
    if (control)
        control->setPixmap(QPixmap());
}
