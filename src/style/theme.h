#pragma once

#include <QColor>

namespace kelvara::theme {

// The product's accent: filled buttons, the selected section and menu entry, the focus ring.
// One value, so the screens cannot drift apart.
inline const QColor kAccent{0x35, 0x54, 0xC1};

} // namespace kelvara::theme
