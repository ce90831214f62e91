#include "commands.h"

#include "cli_io.h"
#include "core/encryption_service.h"
#include "core/errors.h"
#include "core/note_document.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <openssl/crypto.h>

namespace kelvara::cli {

namespace {

// Exit statuses: 1 for a wrong password, 2 for input that cannot be a note at all or a
// password that cannot be used.
constexpr int kWrongPassword = 1;
constexpr int kDamaged = 2;

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether decrypted bytes are what a note holds: UTF-8 text of a note document. A wrong
// password gets past the padding check about once in 256 tries; this tells those apart.
bool holdsNoteDocument(const QByteArray& plain) {
    const auto text = strictUtf8(plain);
    if (!text)
        return false;
    try {
        (void)NoteDocument::parse(QStringView(*text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void wipe(QByteArray& bytes) {
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace

int encryptCommand(const std::optional<QString>& passwordFile) {
    QByteArray plain = readAllStdin();
    if (!strictUtf8(plain)) {
        wipe(plain);
        writeStderrLine(QStringLiteral("The input is not UTF-8 text"));
        return kDamaged;
    }
    const auto password = readNewPassword(passwordFile);
    if (!password) {
        wipe(plain);
        return kDamaged;
    }
    try {
        // The same path as saving a note in the application.
        writeStdout(EncryptionService::encryptBytes(plain, *password));
        wipe(plain);
        return 0;
    } catch (const std::exception& e) {
        // A password whose blank-padded UTF-8 is no AES key size: a usage error like the rule.
        wipe(plain);
        writeStderrLine(errorText(e));
        return kDamaged;
    }
}

int decryptCommand(const std::optional<QString>& passwordFile) {
    QByteArray content = readAllStdin();
    // A note file holds no line break, but text pasted or echoed into a pipe usually ends in one.
    if (content.endsWith('\n'))
        content.chop(1);
    if (content.endsWith('\r'))
        content.chop(1);
    if (const auto damage = EncryptionService::ciphertextDamage(content)) {
        writeStderrLine(QStringLiteral("Damaged note file: ") + *damage);
        return kDamaged;
    }
    const auto password = readPassword(passwordFile);
    if (!password)
        return kDamaged;
    auto plain = EncryptionService::decryptBytes(content, *password);
    if (!plain) {
        writeStderrLine(QStringLiteral("Incorrect password"));
        return kWrongPassword;
    }
    const bool good = holdsNoteDocument(*plain);
    if (good)
        writeStdout(*plain);
    wipe(*plain);
    if (!good) {
        writeStderrLine(QStringLiteral("Incorrect password (or the file is damaged)"));
        return kWrongPassword;
    }
    return 0;
}

int checkCommand(const QString& folder, const std::optional<QString>& passwordFile) {
    if (!QFileInfo(folder).isDir()) {
        writeStderrLine(QStringLiteral("Not a folder: ") + folder);
        return 2;
    }
    std::optional<QString> password;
    if (passwordFile) {
        password = readPassword(passwordFile);
        if (!password)
            return 2;
    }
    // QDirIterator keeps track of the links it followed, so a cycle of folder links ends.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    QStringList paths;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".txt")))
            paths.append(path);
    }
    std::sort(paths.begin(), paths.end());
    bool allGood = true;
    for (const QString& path : paths) {
        QFile file(path);
        QString verdict = QStringLiteral("ok");
        if (!file.open(QIODevice::ReadOnly)) {
            verdict = QStringLiteral("unreadable: ") + file.errorString();
        } else {
            const QByteArray content = file.readAll();
            if (const auto damage = EncryptionService::ciphertextDamage(content)) {
                verdict = QStringLiteral("damaged: ") + *damage;
            } else if (password) {
                // A file cut at a whole block looks well-formed; only decrypting shows the cut.
                auto plain = EncryptionService::decryptBytes(content, *password);
                if (!plain || !holdsNoteDocument(*plain))
                    verdict = QStringLiteral("does not open (wrong password, or damaged)");
                if (plain)
                    wipe(*plain);
            }
        }
        const bool good = verdict == QStringLiteral("ok");
        allGood = allGood && good;
        writeStdout((path + QLatin1Char('\t') + verdict + QLatin1Char('\n')).toUtf8());
    }
    return allGood ? 0 : 1;
}

} // namespace kelvara::cli
