#include "commands.h"

#include "cli_io.h"
#include "core/encryption_service.h"
#include "core/errors.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace kelvara::cli {

int encryptCommand(const std::optional<QString>& passwordFile) {
    const auto password = readPassword(passwordFile);
    if (!password)
        return 2;
    try {
        writeStdout(EncryptionService::encryptText(QString::fromUtf8(readAllStdin()), *password)
                        .toLatin1());
        return 0;
    } catch (const std::exception& e) {
        writeStderrLine(errorText(e));
        return 1;
    }
}

int decryptCommand(const std::optional<QString>& passwordFile) {
    const auto password = readPassword(passwordFile);
    if (!password)
        return 2;
    QByteArray content = readAllStdin();
    // A note file holds no line break, but text pasted or echoed into a pipe usually ends in one.
    if (content.endsWith('\n'))
        content.chop(1);
    if (content.endsWith('\r'))
        content.chop(1);
    const auto plain = EncryptionService::decryptText(QString::fromLatin1(content), *password);
    if (!plain) {
        writeStderrLine(QStringLiteral("Incorrect password"));
        return 1;
    }
    writeStdout(plain->toUtf8());
    return 0;
}

int checkCommand(const QString& folder) {
    if (!QFileInfo(folder).isDir()) {
        writeStderrLine(QStringLiteral("Not a folder: ") + folder);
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
        bool good = false;
        if (file.open(QIODevice::ReadOnly))
            good = EncryptionService::isWellFormedCiphertext(file.readAll());
        allGood = allGood && good;
        writeStdout(
            (path + (good ? QStringLiteral("\tok\n") : QStringLiteral("\tmalformed\n"))).toUtf8());
    }
    return allGood ? 0 : 1;
}

} // namespace kelvara::cli
