// The image area: a scroll box around the image control that shows the working bitmap.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

#include "image/core/bitmap.h"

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

// Draws its picture at natural size from the top-left corner. Only the exposed rows are
// converted for the screen, a band at a time, so a tall screen strip costs no more to show
// than what is visible.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPicture picture_;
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
