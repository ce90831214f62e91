#include "cli_io.h"
#include "commands.h"
#include "core/process_guard.h"
#include "normalize.h"

#include <QCoreApplication>
#include <QStringList>
#include <string_view>

namespace {

const char* const kUsage =
    "Usage:\n"
    "  kelvara-note encrypt [--password-file FILE]   plain text on stdin, note file content on "
    "stdout\n"
    "  kelvara-note decrypt [--password-file FILE]   note file content on stdin, plain text on "
    "stdout\n"
    "  kelvara-note check DIR [--password-file FILE] whether every note file below DIR is "
    "well-formed\n"
    "                                                (and, with a password, opens)\n"
    "  kelvara-note normalize                        note document JSON on stdin, as the editor "
    "saves it on stdout\n"
    "  kelvara-note --help                           this text\n"
    "The password is the first line of FILE; without the option it is asked for on the terminal\n"
    "(twice for encrypt). A new password has 8 to 24 characters.\n"
    "Exit status: 0 done, 1 incorrect password, 2 damaged input or bad usage.";

// Asked for, the usage is the answer rather than a complaint: stdout and success.
int help() {
    kelvara::cli::writeStdout(QByteArray(kUsage) + '\n');
    return 0;
}

int usage() {
    kelvara::cli::writeStderrLine(QString::fromLatin1(kUsage));
    return 2;
}

// Parses "[--password-file FILE]" and nothing else.
bool passwordOption(const QStringList& args, std::optional<QString>& file) {
    if (args.isEmpty())
        return true;
    if (args.size() == 2 && args[0] == QStringLiteral("--password-file")) {
        file = args[1];
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    kelvara::keepMemoryPrivate();
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h"))
        return help();
    if (argc == 2 && std::string_view(argv[1]) == "normalize")
        return kelvara::cli::normalizeMain(argc, argv);
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    std::optional<QString> passwordFile;
    if (command == QStringLiteral("encrypt") && passwordOption(args, passwordFile))
        return kelvara::cli::encryptCommand(passwordFile);
    if (command == QStringLiteral("decrypt") && passwordOption(args, passwordFile))
        return kelvara::cli::decryptCommand(passwordFile);
    if (command == QStringLiteral("check") && !args.isEmpty()) {
        const QString folder = args.takeFirst();
        if (passwordOption(args, passwordFile))
            return kelvara::cli::checkCommand(folder, passwordFile);
    }
    return usage();
}
