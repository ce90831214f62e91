#include "fitting_text.h"

#include <QFontMetrics>

namespace kelvara {

QString fittingText(const QStringList& forms, const QFontMetrics& metrics, int width) {
    for (const QString& form : forms)
        if (metrics.horizontalAdvance(form) <= width)
            return form;
    return forms.isEmpty() ? QString() : metrics.elidedText(forms.last(), Qt::ElideRight, width);
}

} // namespace kelvara
