#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvara {

// The note cipher: AES-ECB with PKCS#7 padding under the blank-padded password, stored as one
// line of standard Base64. Stateless; safe to call from any thread.
class EncryptionService {
public:
    // Throws InvalidArgument("Key length not 128/192/256 bits.") when the password cannot form
    // a 16, 24 or 32 byte key.
    static QString encryptText(const QString& plainText, const QString& password);

    // Absent on any failure: bad Base64, refused key, wrong length, bad padding. Never throws.
    static std::optional<QString> decryptText(const QString& encryptedText,
                                              const QString& password);

    // Byte-level forms, used by the tools that work on files without a QString round trip.
    static QByteArray encryptBytes(const QByteArray& plain, const QString& password);
    static std::optional<QByteArray> decryptBytes(const QByteArray& base64,
                                                  const QString& password);

    // Strict Base64: standard or URL-safe alphabet, length a multiple of four, correct "="
    // padding, nothing else (no blanks, no line breaks).
    static std::optional<QByteArray> decodeBase64(const QByteArray& text);
    static QByteArray encodeBase64(const QByteArray& bytes);

    // True when the text is what a note file must hold: Base64 of a non-zero multiple of 16
    // bytes.
    static bool isWellFormedCiphertext(const QByteArray& text);
    // Why the text cannot be a note file ("empty", "not Base64 text", ...), or absent when it
    // is well-formed. Damage that only the password can reveal is not seen here.
    static std::optional<QString> ciphertextDamage(const QByteArray& text);
};

} // namespace kelvara
