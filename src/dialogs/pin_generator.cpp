/*
 * Adds 100000 to a uniform draw below 900000, so draw 0 gives 100000 and draw 899999 gives 999999.
 */
#include "dialogs/pin_generator.h"

#include <QRandomGenerator>

namespace kelvara {

namespace {
constexpr quint32 kLowest = 100000;
constexpr quint32 kSpan = 900000;
} // namespace

QString deletePinFromDraw(quint32 draw) {
    // Release builds usually drop this check, leaving the range to the caller.
    Q_ASSERT(draw < kSpan);
    return QString::number(kLowest + draw);
}

QString generateDeletePin(QRandomGenerator& generator) {
    return deletePinFromDraw(generator.bounded(kSpan));
}

QString generateDeletePin() {
    return generateDeletePin(*QRandomGenerator::global());
}

} // namespace kelvara
