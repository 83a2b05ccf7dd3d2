#pragma once

#include <QPixmap>
#include <QPushButton>

// A push button that shows one picture of a strip of equal-width images centred on its face, and
// greys the picture while it is disabled. The shape pages use it for their pick-position buttons.
class CDepushImageButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CDepushImageButton(QWidget* parent = nullptr);

    // Takes the first `width` pixels of bitmap `bitmapId` of the language bundle as the picture,
    // with every pixel of colour `mask` (0xRRGGBB) transparent. False, without a picture, when the
    // bundle lacks the bitmap or it is narrower than width.
    bool SetBitmap(unsigned int bitmapId, int width, unsigned int mask);

    // -1 without a picture.
    int ImageIndex() const { return m_nImageIndex; }
    const QPixmap& Image() const { return m_image; }

    // Makes the class known to the form loader, so forms can name it.
    static void Register();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawImage(QPainter& painter);

    QPixmap m_image;
    int m_nImageIndex = -1;
};
