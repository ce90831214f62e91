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

std::optional<QString> promptOnTerminal() {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (!isTerminal) {
        ::close(tty);
        return std::nullopt;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    const char prompt[] = "Password: ";
    [[maybe_unused]] auto w = ::write(tty, prompt, sizeof prompt - 1);
    QByteArray line;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n')
        line.append(c);
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    w = ::write(tty, "\n", 1);
    ::close(tty);
    QString password = firstLine(line);
    line.fill('\0');
    return password;
}

} // namespace

std::optional<QString> readPassword(const std::optional<QString>& file) {
    if (file) {
        QFile f(*file);
        if (!f.open(QIODevice::ReadOnly)) {
            writeStderrLine(
                QStringLiteral("Cannot read password file %1: %2").arg(*file, f.errorString()));
            return std::nullopt;
        }
        QByteArray bytes = f.readAll();
        QString password = firstLine(bytes);
        bytes.fill('\0');
        return password;
    }
    auto password = promptOnTerminal();
    if (!password)
        writeStderrLine(
            QStringLiteral("No password given: use --password-file FILE or run on a terminal"));
    return password;
}

} // namespace kelvara::cli
