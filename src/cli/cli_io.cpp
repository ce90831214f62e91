#include "cli_io.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvara::cli {

QByteArray readAllStdin() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

void writeStdout(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeStderrLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

namespace {

QString firstLine(QByteArray bytes) {
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Asks for each of `prompts` in turn with echo off; absent without a terminal.
std::optional<QStringList> promptOnTerminal(const QStringList& prompts) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    QStringList answers;
    for (const QString& prompt : prompts) {
        const QByteArray text = prompt.toUtf8();
        [[maybe_unused]] auto w = ::write(tty, text.constData(), static_cast<size_t>(text.size()));
        QByteArray line;
        char c = 0;
        while (::read(tty, &c, 1) == 1 && c != '\n')
            line.append(c);
        w = ::write(tty, "\n", 1);
        answers.append(firstLine(line));
        line.fill('\0');
    }
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    return answers;
}

std::optional<QString> passwordFromFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        writeStderrLine(
            QStringLiteral("Cannot read password file %1: %2").arg(file, f.errorString()));
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    QString password = firstLine(bytes);
    bytes.fill('\0');
    return password;
}

void noPasswordSource() {
    writeStderrLine(
        QStringLiteral("No password given: use --password-file FILE or run on a terminal"));
}

} // namespace

std::optional<QString> readPassword(const std::optional<QString>& file) {
    if (file)
        return passwordFromFile(*file);
    auto answers = promptOnTerminal({QStringLiteral("Password: ")});
    if (!answers) {
        noPasswordSource();
        return std::nullopt;
    }
    return answers->first();
}

std::optional<QString> readNewPassword(const std::optional<QString>& file) {
    std::optional<QString> password;
    if (file) {
        password = passwordFromFile(*file);
    } else {
        const auto answers =
            promptOnTerminal({QStringLiteral("Password: "), QStringLiteral("Confirm password: ")});
        if (!answers) {
            noPasswordSource();
            return std::nullopt;
        }
        if (answers->at(0) != answers->at(1)) {
            writeStderrLine(QStringLiteral("Passwords do not match"));
            return std::nullopt;
        }
        password = answers->first();
    }
    if (!password)
        return std::nullopt;
    // The same rule as the application's password dialog, counted in UTF-16 units.
    if (password->size() < 8 || password->size() > 24) {
        writeStderrLine(QStringLiteral("The password must be 8 to 24 characters long"));
        return std::nullopt;
    }
    return password;
}

} // namespace kelvara::cli
