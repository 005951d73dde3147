// The help window: a fixed text about the game's special screen files and how to use the tool.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "app/window_frame.h"

namespace vorlane {

class TFormHelp : public QWidget {
    Q_OBJECT

public:
    explicit TFormHelp(QWidget* parent = nullptr);

    QPlainTextEdit* MemoHelp;
    QPushButton* ButtonClose;
    void ButtonCloseClick();

    // Shows the window and brings it to the front. The first time, it is centred over `owner`,
    // whose frame is `ownerFrame`, and takes the same frame until its own is known.
    void showOver(QWidget* owner, const QMargins& ownerFrame);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setLimits();
    void updateFrame();
    QRect availableArea() const;

    bool shownBefore_ = false;
    QWidget* owner_ = nullptr;
    WindowFrame frame_;
};

// The one help window, from program start to program end.
extern TFormHelp* FormHelp;

} // namespace vorlane
