#include "note.h"

#include "errors.h"

#include <QRegularExpression>

namespace kelvara {

ParsedNoteName parseNoteFileName(const QString& baseName) {
    static const QRegularExpression idSuffix(QStringLiteral("_([0-9]+)$"));
    const auto match = idSuffix.match(baseName);
    if (!match.hasMatch())
        return {std::nullopt, baseName};
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    if (!ok)
        throw FormatError(
            QStringLiteral("Invalid radix-10 number (the id does not fit in 64 bits)"));
    return {id, baseName.left(match.capturedStart(0))};
}

} // namespace kelvara
