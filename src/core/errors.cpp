/*
 * Turns caught exceptions into display text, unwrapping an exception_ptr by rethrowing it.
 */
#include "errors.h"

namespace kelvara {

// utf8_ converts message_, not the moved-from parameter, so message_ must stay declared first.
Error::Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

QString errorText(const std::exception& e) {
    // text() carries the subclass prefix, which what() lacks.
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->text();
    return QString::fromUtf8(e.what());
}

QString errorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace kelvara
