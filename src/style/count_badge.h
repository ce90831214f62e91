#pragma once

class QFont;
class QPainter;
class QRect;

namespace kelvara {

// Draws `count` in a pill at the right end of `box`, in the warning colour that asks for a
// look (a note's conflict copies), in `font` made small and bold; gives the pill's left edge,
// where the text beside it ends.
int drawCountBadge(QPainter* painter, const QRect& box, int count, const QFont& font);

} // namespace kelvara
