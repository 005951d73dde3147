// The progress gauge: a framed bar from 0 to 100 with its percentage written across it.
#pragma once

#include <QWidget>

namespace vorlane {

class TGauge : public QWidget {
public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return progress_; }
    // Clamps to 0..100. A new value is painted at once, since commands block the event loop
    // while they run; the value already shown changes nothing.
    void setProgress(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
};

} // namespace vorlane
