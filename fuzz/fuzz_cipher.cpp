// Arbitrary stored text must never crash decryption; what the strict Base64 reader accepts
// must be exactly what Qt's own strict decoder accepts with padding required.
#include "core/encryption_service.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto ours = kelvara::EncryptionService::decodeBase64(input);

    QByteArray standard = input;
    standard.replace('-', '+').replace('_', '/');
    const auto qt =
        QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    const bool qtAccepts =
        qt.decodingStatus == QByteArray::Base64DecodingStatus::Ok && input.size() % 4 == 0;
    if (ours.has_value() != qtAccepts)
        std::abort();
    if (ours && *ours != qt.decoded)
        std::abort();

    (void)kelvara::EncryptionService::decryptText(QString::fromLatin1(input),
                                                  QStringLiteral("fuzzing password"));
    return 0;
}
