// The logo key in the status bar: shows the key the shown logo carries and, clicked, offers the
// core's key menu. The image's context menu offers the same menu.
#pragma once

#include <QMenu>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

#include "image/kinds/logo_key.h"
#include "desktop/document.h"

class QAction;

namespace vorlane {

class TLogoKeyPanel : public QToolButton {
public:
    explicit TLogoKeyPanel(QWidget* parent = nullptr);

    // Shows what the document says of the key: text, tooltip, the checked entry, whether it shows.
    void setPanel(const KeyPanel& panel);

    QMenu* keyMenu() { return &menu_; }
    // The menu's entry for a key (none: by name).
    QAction* actionFor(std::optional<LogoKey> key) const;

    // Runs when the user chooses an entry of the menu.
    std::function<void(std::optional<LogoKey>)> OnChoose;

private:
    QMenu menu_;
    std::vector<std::pair<std::optional<LogoKey>, QAction*>> actions_;
};

} // namespace vorlane
