// Any config.json content is either decoded or refused with a FormatError that does not quote it.
#include "core/config_file.h"
#include "core/errors.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        (void)kelvara::config::decode(input);
    } catch (const kelvara::FormatError& e) {
        if (input.size() >= 4 && e.message().toUtf8().contains(input))
            std::abort();
    }
    return 0;
}
