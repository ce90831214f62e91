#pragma once

#include <QString>

class QRandomGenerator;

namespace kelvara {

// The code the delete confirmation asks the user to type back: 100000 plus a uniform draw
// from [0, 900000), so always six digits without a leading zero. It guards against a slip,
// not an attacker, since it is shown right above the field.
QString generateDeletePin();
QString generateDeletePin(QRandomGenerator& generator);

// The code for a given draw in [0, 900000).
QString deletePinFromDraw(quint32 draw);

} // namespace kelvara
