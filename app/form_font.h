// The windows' font: MS Sans Serif where it exists, else a face of like width.
#pragma once

#include <QFont>
#include <QStringList>

namespace vorlane {

inline QFont formFont(int pixelSize)
{
    QFont font;
    // Narrow faces first: the help text's rules and lines are laid out for MS Sans Serif widths.
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Helvetica", "Nimbus Sans",
                      "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace vorlane
