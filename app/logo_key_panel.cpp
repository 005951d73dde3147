#include "app/logo_key_panel.h"

#include <QActionGroup>

namespace vorlane {

namespace {

constexpr LogoKey kKeys[] = {LogoKey::Black, LogoKey::Magenta, LogoKey::None};

const char* entryText(LogoKey key)
{
    switch (key) {
    case LogoKey::Black: return "Black (TR4, TRLE)";
    case LogoKey::Magenta: return "Magenta (TR5, LOGO512)";
    case LogoKey::None: break;
    }
    return "None (colours as they are)";
}

} // namespace

TLogoKeyPanel::TLogoKeyPanel(QWidget* parent) : QToolButton(parent), menu_(this)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu_.addSection("Logo key");
    auto* group = new QActionGroup(&menu_);
    // No entry is checked while the key follows the name saved to.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < 3; ++i) {
        const LogoKey key = kKeys[i];
        actions_[i] = menu_.addAction(entryText(key));
        actions_[i]->setCheckable(true);
        group->addAction(actions_[i]);
        connect(actions_[i], &QAction::triggered, this, [this, key] {
            if (OnChoose)
                OnChoose(key);
        });
    }
    setMenu(&menu_);
    setKey(std::nullopt);
}

QAction* TLogoKeyPanel::actionFor(LogoKey key) const
{
    return actions_[static_cast<int>(key)];
}

void TLogoKeyPanel::setKey(std::optional<LogoKey> key)
{
    key_ = key;
    for (LogoKey k : kKeys)
        actionFor(k)->setChecked(key == k);
    if (key) {
        setText(QString("Key: ") + logoKeyName(*key));
        setToolTip("The colour the game leaves out of this logo. Saved as a logo, pixels under alpha "
                   "become this colour; saved as PNG, this colour becomes transparent. Click to change.");
    } else {
        setText("Key: by name");
        setToolTip("Saved as a logo, pixels under alpha become magenta in a file named LOGO512 (TR5) and "
                   "black in any other (TR4, TRLE). Click to choose the key.");
    }
}

} // namespace vorlane
