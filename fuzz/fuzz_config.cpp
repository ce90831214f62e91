// Any config.json content is either decoded or refused with one of the decoder's fixed
// messages, which carry at most a byte offset and never a piece of the text; deep nesting is
// refused, never a stack overflow.
#include "core/config_file.h"
#include "core/errors.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QRegularExpression fixed(
        QStringLiteral(R"(^(Unexpected end of input|Unexpected character \(at byte offset \d+\)|)"
                       R"(Number out of range|Invalid JSON)$)"));
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        (void)kelvara::config::decode(input);
    } catch (const kelvara::FormatError& e) {
        if (!fixed.match(e.message()).hasMatch())
            std::abort();
    } catch (const kelvara::AppException& e) {
        // Nested deeper than a configuration can be.
        if (e.message() != QStringLiteral("Invalid config.json format"))
            std::abort();
    }
    return 0;
}
