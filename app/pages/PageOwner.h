#pragma once

class CMillingFactory;

// What a shape page asks of the window that shows its shape: to make the page's factory the current
// one, to take the preview's picture, and to redraw the preview.
class IPageOwner
{
public:
    virtual void SetCurrentFactory(CMillingFactory* factory) = 0;
    virtual void SetPreviewImage(unsigned int bitmapId) = 0;
    virtual void InvalidatePreview() = 0;

protected:
    ~IPageOwner() = default;
};
