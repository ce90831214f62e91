#include "config_file.h"

#include "errors.h"
#include "file_io.h"

#include <QFileInfo>

namespace kelvara::config {

namespace {

// Deeper than any configuration; a decoded value nested far deeper overflows the stack when
// it is copied, so the parse stops long before.
constexpr int kMaxDepth = 64;

struct TooDeep {};

} // namespace

JsonObject decode(const QByteArray& utf8) {
    // The library's messages quote the text they read; only positions and fixed words are kept.
    try {
        return JsonObject::parse(utf8.cbegin(), utf8.cend(),
                                 [](int depth, JsonObject::parse_event_t, JsonObject&) {
                                     if (depth > kMaxDepth)
                                         throw TooDeep{};
                                     return true;
                                 });
    } catch (const TooDeep&) {
        throw AppException(QStringLiteral("Invalid config.json format"));
    } catch (const nlohmann::json::parse_error& e) {
        if (e.byte > static_cast<std::size_t>(utf8.size()))
            throw FormatError(QStringLiteral("Unexpected end of input"));
        throw FormatError(QStringLiteral("Unexpected character (at byte offset %1)")
                              .arg(static_cast<qulonglong>(e.byte - 1)));
    } catch (const nlohmann::json::out_of_range&) {
        // A number beyond the range of a double, such as 1e999.
        throw FormatError(QStringLiteral("Number out of range"));
    } catch (const nlohmann::json::exception&) {
        throw FormatError(QStringLiteral("Invalid JSON"));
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
