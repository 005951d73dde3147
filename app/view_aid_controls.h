// The view aids on Qt's actions, keys and wheel: one action per aid of the core's list with its
// keys (which work while the image area has the focus), Ctrl+wheel zoom around the pixel under the
// cursor, and the status-bar panel that shows the pixel under the cursor, the screen of a pack and
// what the file is. What each does, when it applies and where the view scrolls is the core's.
#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QObject>
#include <QPoint>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/actions.h"
#include "desktop/view_controller.h"
#include "app/source_view.h"

class QAction;
class QActionGroup;
class QMenu;

namespace vorlane {

// A key of the core's as Qt's.
QKeySequence toQt(const KeyChord& chord);

class TViewAidControls : public QObject {
public:
    TViewAidControls(TScrollBox* box, TImage* image, ViewController& view);

    QAction* action(ViewAction action) const { return actions_[static_cast<std::size_t>(action)]; }
    std::vector<QAction*> ZoomSteps;  // one per step of kZoomSteps, the current one checked

    // Zooms to `percent`, keeping the image point at `anchor` (a point of the scroll box's
    // viewport; none: its centre) where it is.
    void setZoom(int percent, std::optional<QPoint> anchor = std::nullopt);
    // Takes new aids: the image area takes the view's size and scrolls as the core says.
    void setAids(const ViewAids& aids, std::optional<QPoint> anchor = std::nullopt);
    // Scrolls to the next or previous screen of a pack.
    void step(ScreenStep step);
    // The screen of a pack the status bar names; none when the picture is no pack.
    std::optional<ScreenPlace> screenInView() const;
    // After a new picture: the image area at the view's size, at its top-left corner.
    void startView();

    // Brings the actions' checks and whether they apply in line with the view and the picture.
    void sync();

    // Runs after anything the status bar shows may have changed: zoom, tiling, the scroll position.
    std::function<void()> OnViewChanged;
    // Fits the window to the image area, as after Open (ResizeNRecenter).
    std::function<void()> OnFitWindow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trigger(ViewAction action, bool checked);
    void changed();

    TScrollBox* box_;
    TImage* image_;
    ViewController& view_;
    std::array<QAction*, kViewActionCount> actions_{};
    QActionGroup* zoomGroup_;
};

// The status bar's second panel: what the view shows, placed and fitted by the status bar, its
// tooltip asked for when shown.
class TViewPanel : public QLabel {
public:
    explicit TViewPanel(QWidget* parent = nullptr) : QLabel(parent) { setIndent(5); }

    // The whole text; the bar shows as much of it as the panel's width takes.
    void setPanelText(const QString& text) { text_ = text; }
    QString panelText() const { return text_; }

    std::function<QString()> OnToolTip;

protected:
    bool event(QEvent* event) override;

private:
    QString text_;
};

} // namespace vorlane
