#pragma once

#include <QFont>
#include <QString>

namespace kelvara {

// The Material Icons font from the system's font package. Glyphs are chosen by their ligature
// names ("close", "visibility_off"), which the font maps to icons when shaped.
QFont materialIconsFont(int pixelSize = 20);

// True once the font file was found and registered; without it the names show as text.
// The caller that owns the program's log reports a missing font.
bool materialIconsAvailable();

} // namespace kelvara
