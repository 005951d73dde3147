// The help window: a fixed text about the game's special screen files and how to use the tool.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "app/window_fit.h"

namespace vorlane {

class TFormHelp : public QWidget {
    Q_OBJECT

public:
    explicit TFormHelp(QWidget* parent = nullptr);

    QPlainTextEdit* MemoHelp;
    QPushButton* ButtonClose;
    void ButtonCloseClick();

    // Shows the window and brings it to the front. The first time, it is centred over `owner`.
    void showOver(QWidget* owner);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setLimits();
    void updateFrame();
    QRect availableArea() const;

    bool shownBefore_ = false;
    WindowFrame frame_;
};

// The one help window, from program start to program end.
extern TFormHelp* FormHelp;

// The text the memo starts with.
QString helpText();

} // namespace vorlane
