#include "style/material_icons.h"

#include <QFontDatabase>
#include <QStringList>

namespace kelvara {

namespace {

QString registeredFamily() {
    static const QString family = [] {
        const QStringList candidates = {
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/"
                           "MaterialIcons-Regular.ttf"),
        };
        for (const QString& path : candidates) {
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0) {
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    return families.first();
            }
        }
        return QString();
    }();
    return family;
}

} // namespace

QFont materialIconsFont(int pixelSize) {
    QFont font(registeredFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool materialIconsAvailable() {
    return !registeredFamily().isEmpty();
}

} // namespace kelvara
