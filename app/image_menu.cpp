// The main window's view aids: their actions and keys, the image's context menu as the core lays
// it out, and the status panel that shows the pixel under the cursor, the screen of a pack and
// what the file is.
#include <QCursor>

#include "app/Main.h"

namespace vorlane {

namespace {

// Puts the core's menu entries into a Qt menu; entries that run a view action use the window's
// own action, so they show its keys and state.
void addItems(QMenu& menu, const std::vector<MenuItem>& items, TMainForm& form)
{
    for (const MenuItem& item : items) {
        const QString text = QString::fromStdString(item.text);
        switch (item.type) {
        case MenuItem::Type::Section: menu.addSection(text); break;
        case MenuItem::Type::Separator: menu.addSeparator(); break;
        case MenuItem::Type::Action: menu.addAction(form.AidControls->action(item.action)); break;
        case MenuItem::Type::Submenu: {
            if (item.command == MenuCommand::ChooseKey) {
                // The same menu as the key panel's, checked as it is.
                menu.addMenu(form.LogoKeyPanel->keyMenu());
                break;
            }
            QMenu* sub = menu.addMenu(text);
            addItems(*sub, item.items, form);
            break;
        }
        case MenuItem::Type::Command: {
            if (item.command == MenuCommand::ZoomTo) {
                // The zoom steps are the window's own actions.
                for (std::size_t i = 0; i < std::size(kZoomSteps); ++i)
                    if (kZoomSteps[i] == item.zoomPercent)
                        menu.addAction(form.AidControls->ZoomSteps[i]);
                break;
            }
            QAction* action = menu.addAction(text);
            action->setEnabled(item.enabled);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
            const MenuItem copy = item;
            QObject::connect(action, &QAction::triggered, &form, [&form, copy] {
                switch (copy.command) {
                case MenuCommand::SaveScreen: form.commands().saveScreen(copy.screen); break;
                case MenuCommand::ReplaceScreen: form.commands().replaceScreen(copy.screen); break;
                case MenuCommand::ChooseKey: form.commands().chooseLogoKey(copy.key); break;
                case MenuCommand::SaveCellGuide: form.commands().saveCellGuide(); break;
                case MenuCommand::ZoomTo:
                case MenuCommand::None: break;
                }
            });
            break;
        }
        }
    }
}

} // namespace

void TMainForm::addViewAids()
{
    AidControls = new TViewAidControls(SourceBox, SourceImage, session_.view);
    AidControls->OnViewChanged = [this] {
        followPointer();
        showViewStatus();
    };
    AidControls->OnFitWindow = [this] { ResizeNRecenter(); };
    ViewPanel = new TViewPanel(StatusBar1);
    ViewPanel->OnToolTip = [this] { return QString::fromStdString(session_.view.panelToolTip()); };
    // Between the file's path, which keeps the first panel, and the logo key at the right end.
    ViewPanel->hide();
    StatusBar1->setSidePanels(ViewPanel, LogoKeyPanel);
    SourceImage->OnHover = [this](std::optional<QPoint> pixel) {
        hoverPixel_ = pixel;
        showViewStatus();
    };

    ImageMenu = new QMenu(this);
    SourceImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SourceImage, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ImageMenu->clear();
        fillImageMenu(*ImageMenu, at);
        if (!ImageMenu->isEmpty())
            ImageMenu->popup(SourceImage->mapToGlobal(at));
    });
}

void TMainForm::fillImageMenu(QMenu& menu, QPoint at)
{
    AidControls->sync();
    const std::optional<QPoint> pixel = SourceImage->pixelAt(at);
    const std::optional<Point> where = pixel ? std::optional<Point>(Point{pixel->x(), pixel->y()}) : std::nullopt;
    addItems(menu, session_.view.imageMenu(where, SourceImage->deviceRatio()), *this);
}

void TMainForm::followPointer()
{
    // A zoom or a scroll moves the picture under a pointer that stays where it is.
    if (hoverPixel_) {
        const QPoint at = SourceImage->mapFromGlobal(QCursor::pos());
        hoverPixel_ = SourceImage->rect().contains(at) ? SourceImage->pixelAt(at) : std::nullopt;
    }
}

void TMainForm::showViewStatus()
{
    const std::optional<Point> pixel =
        hoverPixel_ ? std::optional<Point>(Point{hoverPixel_->x(), hoverPixel_->y()}) : std::nullopt;
    const QString text = QString::fromStdString(session_.view.panelText(pixel, AidControls->screenInView()));
    ViewPanel->setPanelText(text);
    ViewPanel->setVisible(!text.isEmpty());
    StatusBar1->relayout();
}

} // namespace vorlane
