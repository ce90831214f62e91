// What the program holds in memory stays inside it: no core file on a crash, no reading of its
// memory by other processes of the same user, in the application and in the command-line tool.
#include "common/sandbox.h"
#include "core/process_guard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kelvara::test::Sandbox;

namespace {

// Whether another process of the same user is kept out of the process: the system then hands
// its /proc entries to root, so its memory and environment can no longer be opened.
bool keptOut(qint64 pid) {
    struct stat st {};
    const QString entry = QStringLiteral("/proc/%1/").arg(pid);
    if (::stat(QFile::encodeName(entry + QStringLiteral("mem")).constData(), &st) != 0)
        return false;
    QFile environment(entry + QStringLiteral("environ"));
    return st.st_uid == 0 && !environment.open(QIODevice::ReadOnly);
}

// The soft core-file limit of a process as /proc shows it ("0" or "unlimited" or a number).
QByteArray coreLimit(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return line.mid(26).simplified().split(' ').value(0);
    return {};
}

// Forks a child that aborts in `folder`, allowed to dump as far as the system lets it, guarded
// or not; answers whether the system says it dumped core.
bool childDumpedCore(const QString& folder, bool guarded) {
    const QByteArray where = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(where.constData()) != 0)
            ::_exit(3);
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        if (guarded)
            kelvara::keepMemoryPrivate();
        ::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WCOREDUMP(status);
}

} // namespace

class TestProcessGuard : public QObject {
    Q_OBJECT
private slots:
    void crashLeavesNoCoreFile();
    void programsRefuseOtherReaders_data();
    void programsRefuseOtherReaders();
    void guardsThisProcess();
};

void TestProcessGuard::crashLeavesNoCoreFile() {
    Sandbox sandbox;
    const QString unguarded = sandbox.mkdir(QStringLiteral("unguarded"));
    const QString guarded = sandbox.mkdir(QStringLiteral("guarded"));
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized process maps terabytes of shadow memory: no dump of one is made on purpose.
    const bool systemDumps = false;
#else
    const bool systemDumps = childDumpedCore(unguarded, false);
#endif
    QVERIFY(!childDumpedCore(guarded, true));
    QCOMPARE(QDir(guarded).entryList(QDir::Files), QStringList());
    if (!systemDumps)
        QSKIP("this system writes no core file even for an unguarded crash");
}

void TestProcessGuard::programsRefuseOtherReaders_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("kelvara-note") << QStringLiteral(KELVARA_NOTE_BIN)
                                  << QStringList{QStringLiteral("encrypt"),
                                                 QStringLiteral("--password-file"),
                                                 QStringLiteral("password")};
    QTest::newRow("kelvara") << QStringLiteral(KELVARA_APP_BIN) << QStringList{};
}

// Started as a user starts them; looked at from outside while they run.
void TestProcessGuard::programsRefuseOtherReaders() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    if (::geteuid() == 0)
        QSKIP("root reads every process's memory: run as an ordinary user");
    // Children inherit the limit: start them with as much as the system allows, so that the
    // limit they show is their own doing.
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_CORE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    QCOMPARE(::setrlimit(RLIMIT_CORE, &limit), 0);
    if (limit.rlim_max == 0)
        QSKIP("this process may not allow core files, so no child shows its own limit");
    Sandbox sandbox;
    Sandbox::writeFile(sandbox.root() + QStringLiteral("/password"), "password1\n");
    QProcess process;
    process.setWorkingDirectory(sandbox.root());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), sandbox.root());
    env.remove(QStringLiteral("KELVARA_ALLOW_CORE_DUMPS"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    QVERIFY(process.waitForStarted());
    // The guard is the first thing the program does; until then the child is an open book.
    QTRY_VERIFY_WITH_TIMEOUT(keptOut(process.processId()), 10000);
    QCOMPARE(coreLimit(process.processId()), QByteArray("0"));
    process.kill();
    QVERIFY(process.waitForFinished());
}

void TestProcessGuard::guardsThisProcess() {
    kelvara::keepMemoryPrivate();
    QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_CORE, &limit), 0);
    QCOMPARE(limit.rlim_cur, rlim_t(0));
    QCOMPARE(limit.rlim_max, rlim_t(0));
}

QTEST_GUILESS_MAIN(TestProcessGuard)
#include "test_process_guard.moc"
