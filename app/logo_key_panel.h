// The logo key in the status bar: shows the key the shown logo carries and, clicked, offers the
// menu that changes it. The image's context menu offers the same menu.
#pragma once

#include <QMenu>
#include <QToolButton>

#include <functional>
#include <optional>

#include "image/kinds/logo_key.h"

class QAction;

namespace vorlane {

class TLogoKeyPanel : public QToolButton {
public:
    explicit TLogoKeyPanel(QWidget* parent = nullptr);

    // The key shown and checked in the menu; none: the key follows the name a logo is saved to.
    void setKey(std::optional<LogoKey> key);
    std::optional<LogoKey> key() const { return key_; }

    QMenu* keyMenu() { return &menu_; }
    // The menu's entry for a key.
    QAction* actionFor(LogoKey key) const;

    // Runs when the user chooses a key in the menu.
    std::function<void(LogoKey)> OnChoose;

private:
    QMenu menu_;
    QAction* actions_[3] = {};
    std::optional<LogoKey> key_;
};

} // namespace vorlane
