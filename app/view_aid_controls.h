// The view aids as the user reaches them: one action per aid with its key (the keys work while
// the image area has the focus, and the image's context menu lists the same actions), Ctrl+wheel
// zoom around the pixel under the cursor, and the status-bar panel that shows the pixel under
// the cursor, the screen of a pack and what the file is.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>
#include <vector>

#include "app/source_view.h"
#include "app/view_aids.h"

class QAction;
class QActionGroup;
class QMenu;

namespace vorlane {

class TViewAidControls : public QObject {
public:
    TViewAidControls(TScrollBox* box, TImage* image);

    QAction* ZoomIn;
    QAction* ZoomOut;
    QAction* ZoomNatural;
    std::vector<QAction*> ZoomSteps;  // one per step of kZoomSteps, the current one checked
    QAction* Tiled;
    QAction* Transparency;
    QAction* Mask;
    QAction* NextScreen;
    QAction* PreviousScreen;

    // Zooms to `percent`, keeping the image point at `anchor` (a point of the scroll box's
    // viewport; none: its centre) where it is.
    void setZoom(int percent, std::optional<QPoint> anchor = std::nullopt);
    // The tiled view on opens centred on the middle copy; off keeps the pixel at the centre.
    void setTiled(bool tiled);
    void setTransparency(bool on);
    void setMask(bool on);
    // Scrolls to the next or previous screen of a pack.
    void step(ScreenStep step);
    // The screen of a pack at the top of the view; none when the picture is no pack.
    std::optional<ScreenPlace> screenAtTop() const;

    // Brings the actions' checks and whether they apply in line with the view and the picture.
    void sync();

    // Adds the aids to a menu: zoom, tiling, transparency and mask; then, for a pack, its screens.
    void addAidsTo(QMenu& menu) const;
    void addScreensTo(QMenu& menu) const;

    // Runs after anything the status bar shows may have changed: zoom, tiling, the scroll position.
    std::function<void()> OnViewChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& text, std::initializer_list<QKeySequence> keys, bool checkable);
    void setAids(const ViewAids& aids, std::optional<QPoint> anchor);
    std::int64_t deviceTop() const;
    void changed();

    TScrollBox* box_;
    TImage* image_;
    QActionGroup* zoomGroup_;
    int wheelAngle_ = 0;
    // The device row the last screen step went to and the scroll value it gave, since at a
    // fractional display scale the value alone cannot say it.
    struct StepMark {
        int value = -1;
        std::int64_t device = 0;
    } stepMark_;
};

// The status bar's second panel: it takes the room the bar's other panels leave, cutting its text
// short with an ellipsis, so the first panel keeps room for the file's path; its tooltip is asked
// for when shown.
class TViewPanel : public QLabel {
public:
    explicit TViewPanel(QWidget* parent = nullptr);

    void setPanelText(const QString& text);
    QString panelText() const { return text_; }

    std::function<QString()> OnToolTip;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    int roomLeft() const;

    QString text_;
};

} // namespace vorlane
