#include "config_file.h"

#include "errors.h"
#include "file_io.h"

#include <QFileInfo>

namespace kelvara::config {

JsonObject decode(const QByteArray& utf8) {
    try {
        return JsonObject::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes the text it read; only the position is kept.
        if (e.byte > static_cast<std::size_t>(utf8.size()))
            throw FormatError(QStringLiteral("Unexpected end of input"));
        throw FormatError(QStringLiteral("Unexpected character (at byte offset %1)")
                              .arg(static_cast<qulonglong>(e.byte - 1)));
    }
}

QByteArray encodeDataPath(const QString& dataPath) {
    JsonObject object = JsonObject::object();
    object[kDataPathKey] = dataPath.toStdString();
    const std::string text = object.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void writeDataPath(const QString& filePath, const QString& dataPath) {
    ensureFolder(QFileInfo(filePath).absolutePath());
    writeFileAtomically(filePath, encodeDataPath(dataPath));
}

QByteArray readFile(const QString& filePath) {
    return readWholeFile(filePath);
}

} // namespace kelvara::config
