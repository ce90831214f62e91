#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvara::cli {

int encryptCommand(const std::optional<QString>& passwordFile);
int decryptCommand(const std::optional<QString>& passwordFile);
int checkCommand(const QString& folder, const std::optional<QString>& passwordFile);

} // namespace kelvara::cli
