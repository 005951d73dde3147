// The core's plain geometry as Qt's, and back.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "desktop/geometry.h"

namespace vorlane {

constexpr QPoint toQt(Point p) { return {p.x, p.y}; }
constexpr QSize toQt(Size s) { return {s.width, s.height}; }
// QRect is built from left, top, width and height, so Qt's right() is left + width - 1; left 10
// with width 5 gives right() 14.
constexpr QRect toQt(const Rect& r) { return {r.left, r.top, r.width, r.height}; }
constexpr QMargins toQt(const Margins& m) { return {m.left, m.top, m.right, m.bottom}; }

constexpr Point fromQt(QPoint p) { return {p.x(), p.y()}; }
constexpr Size fromQt(QSize s) { return {s.width(), s.height()}; }
// Reading width() and height() instead of right() and bottom() lets a rect round-trip through toQt
// unchanged.
constexpr Rect fromQt(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }
constexpr Margins fromQt(const QMargins& m) { return {m.left(), m.top(), m.right(), m.bottom()}; }

} // namespace vorlane
