// The help window: a fixed text about the game's special screen files and how to use the tool.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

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
    void applyLimits();
    void updateFrame();
    QRect availableArea(const QWidget* owner) const;

    bool shownBefore_ = false;
    QSize frame_;  // the last frame the window system reported that can be right
};

// The one help window, from program start to program end.
extern TFormHelp* FormHelp;

// The text the memo starts with.
QString helpText();

} // namespace vorlane
