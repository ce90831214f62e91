#pragma once

#include <QString>
#include <optional>

namespace kelvara {

// The router's redirect rule: every location but "/" and "/setup" needs a config.json in the
// working directory whose dataPath is a non-empty string; otherwise the answer is "/setup".
// It only reads the file, anew on every call.
std::optional<QString> configRedirect(const QString& location);

} // namespace kelvara
