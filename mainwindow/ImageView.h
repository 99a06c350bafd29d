// ImCutOut: draws the program's picture unscaled from its top-left corner, clipped to the view's own size.
#pragma once

#include "platform/TBitmap.h"

#include <QWidget>

#include <optional>

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    bool HasPicture() const { return FPicture.has_value(); }
    // Puts an empty picture into the view when it holds none, so callers always get one.
    const TBitmap& CurrentPicture();
    // The view keeps its own copy.
    void SetPicture(const TBitmap& picture);
    void ClearPicture();
    // Keeps the top-left pixels and fills new area white; the view's own size is the caller's.
    void ResizePicture(std::int32_t width, std::int32_t height);

signals:
    // Another picture, or this one changed: whatever was worked out from the old one no longer applies.
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TBitmap> FPicture;
};
