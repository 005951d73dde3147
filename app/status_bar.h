// The status bar: the file's path and what is to be said of it, then the view panel and the logo
// key's panel, and a size grip. How the panels share the bar, and how each text gives way where its
// panel is too narrow (the folders first, then the end of the note), is the core's rule
// (layoutStatusPanels), the same as in every front end; each panel's tooltip holds its whole text.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QResizeEvent>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolButton>

#include "desktop/layout.h"
#include "desktop/status_text.h"
#include "app/view_aid_controls.h"

namespace vorlane {

class TStatusBar : public QStatusBar {
public:
    explicit TStatusBar(QWidget* parent = nullptr) : QStatusBar(parent), panel_(new QLabel(this))
    {
        // The system's status-bar font, held against the window's own font.
        QFont font = QApplication::font("QStatusBar");
        font.setResolveMask(QFont::AllPropertiesResolved);
        setFont(font);
        // Placed by relayout(), not by the bar's own layout.
        panel_->setIndent(kPadding / 2);
        setSizeGripEnabled(true);
    }

    QString panelText() const { return path_ + note_; }
    // File names are shown as the platform writes them; `note` follows the name.
    void setPanelText(const QString& path, const QString& note = {})
    {
        path_ = QDir::toNativeSeparators(path);
        note_ = note;
        panel_->setToolTip(path_ + note_);
        relayout();
    }
    // The path's panel itself.
    const QLabel* panel() const { return panel_; }

    // The panels right of the path, which the bar places and whose texts it fits.
    void setSidePanels(TViewPanel* view, QToolButton* key)
    {
        view_ = view;
        key_ = key;
        relayout();
    }

    // Places the panels and fits their texts, after any of them changed.
    void relayout()
    {
        const QFontMetrics metrics(font());
        const auto width = [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        };
        const QSizeGrip* grip = findChild<QSizeGrip*>();
        const int gripWidth = isSizeGripEnabled() && grip ? grip->sizeHint().width() : 0;
        const bool keyShown = key_ && !key_->isHidden();
        const std::string viewText = view_ && !view_->isHidden() ? view_->panelText().toStdString() : std::string();
        const StatusPanels shared = layoutStatusPanels(
            this->width(), gripWidth, kPadding, layout::kStatusPanelWidth, path_.toStdString(), note_.toStdString(),
            viewText, keyShown ? key_->text().toStdString() : std::string(), width);
        panel_->setText(QString::fromStdString(shared.path));
        panel_->setGeometry(0, 0, shared.pathWidth, height());
        if (view_) {
            view_->setText(QString::fromStdString(shared.view));
            view_->setGeometry(shared.pathWidth, 0, shared.viewWidth, height());
        }
        if (keyShown)
            key_->setGeometry(shared.pathWidth + shared.viewWidth, 0, shared.keyWidth, height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QStatusBar::resizeEvent(event);
        relayout();
    }

private:
    static constexpr int kPadding = 10;

    QLabel* panel_;
    TViewPanel* view_ = nullptr;
    QToolButton* key_ = nullptr;
    QString path_;
    QString note_;
};

} // namespace vorlane
