// The image area: a scroll box around the image control that shows the working bitmap.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "image/core/bitmap.h"
#include "image/kinds/logo_key.h"
#include "app/view_aids.h"

namespace vorlane {

// What the image control holds. Asking for the bitmap creates an empty one (0 x 0, device
// depth) the first time and keeps it for the life of the control.
class TPicture {
public:
    explicit TPicture(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

    TBitmap& Bitmap();
    bool HasGraphic() const { return bitmap_ != nullptr; }
    const TBitmap* Graphic() const { return bitmap_.get(); }

private:
    std::function<void()> onChange_;
    std::unique_ptr<TBitmap> bitmap_;
};

// Draws its picture from the top-left corner, at natural size unless the view aids say otherwise
// (zoom, the tiled view, game transparency, the font's mask). Only the exposed part is converted
// for the screen, a band at a time, so a tall screen strip costs no more to show than what is
// visible, at every zoom. The aids change the drawing only, never the picture.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }

    const ViewAids& Aids() const { return aids_; }
    // Takes the aids; a change of zoom or tiling resizes the control to the view.
    void setAids(const ViewAids& aids);
    // What every Open shows: 100 %, one copy, the control the view's size (the image's own at a
    // display scale of 1).
    void startView();
    // What the picture is: the key it carries as a logo (none: no logo), and whether its fourth
    // byte is the game's alpha whatever its values (a font's).
    void setPictureFacts(std::optional<LogoKey> logoKey, bool gameAlpha);
    // Whether the picture has alpha worth showing: the game's, or a fourth byte not 0 everywhere.
    bool alphaMeans() const;
    // The rules the pixels are drawn by, now or under other aids.
    ShowRules showRules() const { return showRules(aids_); }
    ShowRules showRules(const ViewAids& aids) const;

    // The view in device pixels, across and down.
    ViewAxis axisX() const;
    ViewAxis axisY() const;
    double deviceRatio() const;
    // The control's size for the view.
    QSize viewSize() const;
    // The picture's pixel under a point of the control; none off the picture.
    std::optional<QPoint> pixelAt(QPointF at) const;

    // Runs as the pointer moves over the control, with the pixel under it, and with none as it leaves.
    std::function<void(std::optional<QPoint>)> OnHover;
    // Runs after the picture or what is known of it changes.
    std::function<void()> OnPictureChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void pictureChanged();
    // The picture as plain 32-bit pixels, for its alpha, when it keeps alpha in bit fields.
    const TBitmap* alphaSource() const;

    TPicture picture_;
    ViewAids aids_;
    std::optional<LogoKey> logoKey_;
    bool gameAlpha_ = false;
    // Worked out from the picture when first needed after it changes.
    mutable std::optional<bool> alphaMeans_;
    mutable std::unique_ptr<TBitmap> alphaCopy_;
};

// Scroll area whose scroll bars track the thumb and step by nine tenths of the visible extent
// (a page) and a tenth of that (a line). `OnResize` runs whenever the box's own size changes.
class TScrollBox : public QScrollArea {
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    std::function<void()> OnResize;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The base class resets the steps whenever it lays out the scroll bars.
    void applySteps();

    QSize lastSize_;
};

} // namespace vorlane
