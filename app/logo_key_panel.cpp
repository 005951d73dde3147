/*
 * Builds the logo key button as a tool button that pops up its menu on any click, with one
 * checkable entry per key menu entry in an exclusive group, so at most one key shows checked.
 * Choosing an entry passes that entry's key to OnChoose. setPanel later checks the entry whose key
 * matches the document's and takes the panel's text, tooltip and visibility. actionFor searches
 * the same list the constructor filled.
 */
#include "app/logo_key_panel.h"

#include <QActionGroup>

namespace vorlane {

TLogoKeyPanel::TLogoKeyPanel(QWidget* parent) : QToolButton(parent), menu_(this)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu_.setTitle(kKeyMenuTitle);
    menu_.addSection(kKeyMenuTitle);
    auto* group = new QActionGroup(&menu_);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const KeyMenuEntry& entry : keyMenuEntries()) {
        QAction* action = menu_.addAction(entry.text);
        action->setCheckable(true);
        group->addAction(action);
        const std::optional<LogoKey> key = entry.key;
        // The key is captured by value, so each entry reports its own key; with OnChoose empty a
        // choice does nothing.
        connect(action, &QAction::triggered, this, [this, key] {
            if (OnChoose)
                OnChoose(key);
        });
        actions_.emplace_back(key, action);
    }
    setMenu(&menu_);
}

QAction* TLogoKeyPanel::actionFor(std::optional<LogoKey> key) const
{
    for (const auto& [entry, action] : actions_)
        if (entry == key)
            return action;
    // A key that no entry holds gives nullptr.
    return nullptr;
}

void TLogoKeyPanel::setPanel(const KeyPanel& panel)
{
    for (const auto& [entry, action] : actions_)
        action->setChecked(entry == panel.checked);
    setText(QString::fromStdString(panel.text));
    setToolTip(QString::fromStdString(panel.toolTip));
    setVisible(panel.visible);
}

} // namespace vorlane
