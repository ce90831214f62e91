#pragma once

#include <QColor>

namespace kelvara::theme {

// The product's accent: filled buttons, the selected section and menu entry, the focus ring.
// One value, so the screens cannot drift apart.
inline const QColor kAccent{0x35, 0x54, 0xC1};

// Dynamic property (bool) of a control whose outline already shows that it has the focus; the
// focus ring leaves it alone.
inline constexpr char kOwnFocusMark[] = "ownFocusMark";

} // namespace kelvara::theme
