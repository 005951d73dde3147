// A status bar with one text panel that reaches to the bar's right end, and a size grip.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace vorlane {

class TStatusBar : public QStatusBar {
public:
    explicit TStatusBar(QWidget* parent = nullptr) : QStatusBar(parent), panel_(new QLabel(this))
    {
        // The system's status-bar font, held against the window's own font.
        QFont font = QApplication::font("QStatusBar");
        font.setResolveMask(QFont::AllPropertiesResolved);
        setFont(font);
        panel_->setMinimumWidth(50);
        addWidget(panel_, 1);
        setSizeGripEnabled(true);
    }

    QString panelText() const { return panel_->text(); }
    // File names are shown as the platform writes them.
    void setPanelText(const QString& text) { panel_->setText(QDir::toNativeSeparators(text)); }

private:
    QLabel* panel_;
};

} // namespace vorlane
