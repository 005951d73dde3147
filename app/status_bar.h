// A status bar with one text panel that reaches to the bar's right end, and a size grip. The panel
// shows the file's path and what is to be said of it; where the bar is too narrow for all of it,
// the folders give way first, then the end of the note, so the file's name stays; the panel's
// tooltip holds the whole text.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>

#include "desktop/layout.h"
#include "desktop/status_text.h"

namespace vorlane {

class TStatusBar : public QStatusBar {
public:
    explicit TStatusBar(QWidget* parent = nullptr) : QStatusBar(parent), panel_(new PathLabel(this))
    {
        // The system's status-bar font, held against the window's own font.
        QFont font = QApplication::font("QStatusBar");
        font.setResolveMask(QFont::AllPropertiesResolved);
        setFont(font);
        panel_->setMinimumWidth(layout::kStatusPanelWidth);
        addWidget(panel_, 1);
        setSizeGripEnabled(true);
    }

    QString panelText() const { return panel_->path + panel_->note; }
    // File names are shown as the platform writes them; `note` follows the name.
    void setPanelText(const QString& path, const QString& note = {})
    {
        panel_->setWhole(QDir::toNativeSeparators(path), note);
    }
    // The panel itself, so the bar's other panels can leave it its share.
    const QLabel* panel() const { return panel_; }

private:
    class PathLabel : public QLabel {
    public:
        explicit PathLabel(QWidget* parent) : QLabel(parent) {}
        QString path;
        QString note;
        void setWhole(const QString& newPath, const QString& newNote)
        {
            path = newPath;
            note = newNote;
            setToolTip(path + note);
            elide();
            updateGeometry();
        }
        QSize sizeHint() const override
        {
            return QSize(fontMetrics().horizontalAdvance(path + note) + 4, QLabel::sizeHint().height());
        }
        QSize minimumSizeHint() const override { return QSize(minimumWidth(), QLabel::minimumSizeHint().height()); }

    protected:
        void resizeEvent(QResizeEvent* event) override
        {
            QLabel::resizeEvent(event);
            elide();
        }

    private:
        void elide()
        {
            const QFontMetrics metrics = fontMetrics();
            setText(QString::fromStdString(fitPath(path.toStdString(), note.toStdString(), contentsRect().width(),
                                                   [&](const std::string& text) {
                                                       return metrics.horizontalAdvance(QString::fromStdString(text));
                                                   })));
        }
    };

    PathLabel* panel_;
};

} // namespace vorlane
