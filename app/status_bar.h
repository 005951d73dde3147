// A status bar with one text panel that reaches to the bar's right end, and a size grip.
#pragma once

#include <QLabel>
#include <QStatusBar>

namespace vorlane {

class TStatusBar : public QStatusBar {
public:
    explicit TStatusBar(QWidget* parent = nullptr) : QStatusBar(parent), panel_(new QLabel(this))
    {
        panel_->setMinimumWidth(50);
        addWidget(panel_, 1);
        setSizeGripEnabled(true);
    }

    QString panelText() const { return panel_->text(); }
    void setPanelText(const QString& text) { panel_->setText(text); }

private:
    QLabel* panel_;
};

} // namespace vorlane
