#pragma once

#include <QString>

namespace kelvara {

// Joins a folder and a name with the platform's separator, as the store builds every path.
QString joinPath(const QString& folder, const QString& name);

// The user's documents directory, as the platform reports it.
QString documentsDirectory();

// "config.json" in the process's current working directory, built anew on every call.
QString configFilePath();

} // namespace kelvara
