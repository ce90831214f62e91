#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace kelvara {

using JsonObject = nlohmann::ordered_json;

// Reading and writing "config.json" by the rules every reader shares.
namespace config {

inline constexpr const char* kDataPathKey = "dataPath";

// Decodes the file's text; throws FormatError with a message that never quotes the text, or
// AppException "Invalid config.json format" for values nested deeper than a configuration
// can be.
JsonObject decode(const QByteArray& utf8);

// The compact encoding the program always writes: one object with the single member dataPath.
QByteArray encodeDataPath(const QString& dataPath);

// Writes the file at `filePath` whole for the chosen storage path, creating its parent folder.
// Throws FileSystemError on failure; the previous file stays whole in that case.
void writeDataPath(const QString& filePath, const QString& dataPath);

// Reads the whole file; throws FileSystemError when it cannot be read.
QByteArray readFile(const QString& filePath);

} // namespace config
} // namespace kelvara
