/*
 * Starts the built program on an X display and reads its accessible tree over D-Bus, checking the
 * roles, names, descriptions and actions of the home screen. One blocking call helper carries the
 * requests to the accessibility bus, small readers decode the replies, and a walk from the
 * desktop's root gathers them into a flat list. A failed reply decodes to an empty value, so a
 * program that is still starting looks like an empty tree and the test polls again. Without an
 * accessibility bus the test is skipped.
 */
#include "common/sandbox.h"
#include "common/widget_test_main.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>

using kelvara::test::Sandbox;

// The program as Orca meets it: started on a display with the desktop's accessibility bus,
// read over AT-SPI by another process.
class TestAtspiBus : public QObject {
    Q_OBJECT

private slots:
    void homeScreenReadsOverTheBus();
};

namespace {

// Address of one accessible object. The path is unique just within its service, so both parts are
// needed for a call.
struct Node {
    QString service;
    QString path;
};

// What one visit to an object read. The node is kept so that more can be asked of it later, as is
// done for the row's actions.
struct Seen {
    QString role;
    QString name;
    QString description;
    Node node;
};

QDBusMessage ask(const QDBusConnection& bus, const Node& node, const QString& interface,
                 const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    call.setArguments(arguments);
    // Blocks for up to two seconds. A timeout or an error comes back as a message of another type,
    // so callers check the type before decoding.
    return bus.call(call, QDBus::Block, 2000);
}

QString property(const QDBusConnection& bus, const Node& node, const QString& name) {
    const QDBusMessage reply =
        ask(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {QStringLiteral("org.a11y.atspi.Accessible"), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its answer in a D-Bus variant, which has to be opened before the string
    // can be read.
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QList<Node> children(const QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply =
        ask(bus, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    QList<Node> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // The reply is an array of (service, path) structures. QDBusArgument is a stream, so the
    // begin, read and end calls must follow the layout of the message.
    const auto list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.append({service, path.path()});
    }
    list.endArray();
    return found;
}

// Everything below the application named "Kelvara", read as a reader reads it.
QList<Seen> readApplication(const QDBusConnection& bus) {
    QList<Seen> seen;
    // The registry's root object lists the running applications as its children.
    const Node desktop{QStringLiteral("org.a11y.atspi.Registry"),
                       QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Node& app : children(bus, desktop)) {
        if (property(bus, app, QStringLiteral("Name")) != QLatin1String("Kelvara"))
            continue;
        QList<Node> queue{app};
        // The walk keeps no record of visited nodes, so this cap is what ends it if the tree
        // refers back to itself. The count is shared by all applications of that name.
        while (!queue.isEmpty() && seen.size() < 4000) {
            const Node node = queue.takeFirst();
            const QDBusMessage role = ask(bus, node, QStringLiteral("org.a11y.atspi.Accessible"),
                                          QStringLiteral("GetRoleName"));
            // value(0) on an empty reply gives an invalid variant, so a node that failed to answer
            // is still listed, with an empty role.
            seen.append({role.arguments().value(0).toString(),
                         property(bus, node, QStringLiteral("Name")),
                         property(bus, node, QStringLiteral("Description")), node});
            // Children join the end of the queue and nodes leave at its front, so the tree is read
            // level by level.
            queue.append(children(bus, node));
        }
    }
    return seen;
}

// The names of a node's actions, as a reader lists them.
QStringList actions(const QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply =
        ask(bus, node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    QStringList names;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    const auto list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QString description;
        QString keys;
        list.beginStructure();
        // Each entry holds three strings, read in the order they are sent; the name is the one
        // that is kept.
        list >> name >> description >> keys;
        list.endStructure();
        names << name;
    }
    list.endArray();
    return names;
}

// An empty description matches any, so this can't be used to require that a description is empty.
bool contains(const QList<Seen>& seen, const QString& role, const QString& name,
              const QString& description = {}) {
    return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
        return s.role == role && s.name == name &&
               (description.isEmpty() || s.description == description);
    });
}

} // namespace

void TestAtspiBus::homeScreenReadsOverTheBus() {
    // The accessibility bus is separate from the session bus, which is asked here for its address.
    // The long timeout leaves time for the service to be started by the call.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QSKIP("no accessibility bus (at-spi2-core) in this session");
    const QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().value(0).toString(),
                                                              QStringLiteral("atspi"));
    QVERIFY(bus.isConnected());

    Sandbox sandbox;
    const QString storage = sandbox.mkdir(QStringLiteral("storage"));
    Sandbox::writeFile(storage + QStringLiteral("/Shopping.txt"), "eA==");
    // Written before the program starts, so that its first read of the settings already points to
    // the folder with the one note.
    Sandbox::writeFile(sandbox.configPath(),
                       QStringLiteral(R"({"dataPath":"%1"})").arg(storage).toUtf8());
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes Qt export its accessible tree even though no screen reader is running.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Replaces any platform inherited from the test's own environment, since the program needs a
    // real display here.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(QDir::currentPath());
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start(QStringLiteral(KELVARA_BINARY), {});
    QVERIFY(app.waitForStarted());

    // Past the splash, on the home screen with the tree read.
    QList<Seen> seen;
    // Each try reads the whole tree again and replaces the list, so afterwards it holds the last
    // reading. The tab alone is not enough, as it doesn't show that the notes tree has been
    // filled.
    const bool home = QTest::qWaitFor(
        [&] {
            seen = readApplication(bus);
            return contains(seen, QStringLiteral("page tab"), QStringLiteral("Notes")) &&
                   contains(seen, QStringLiteral("tree item"), QStringLiteral("Shopping.txt"));
        },
        30000);
    QStringList rowActions;
    // Has to happen while the program still runs, as the actions are fetched by a new call. If
    // several nodes carry this name, the last one counts.
    for (const Seen& s : seen)
        if (s.name == QLatin1String("Shopping.txt"))
            rowActions = actions(bus, s.node);
    // A plain close would bring up the exit prompt, so the process is killed. The checks below
    // work on the copied list.
    app.kill();
    app.waitForFinished();
    QStringList dump;
    for (const Seen& s : seen)
        dump << s.role + QStringLiteral(" \"") + s.name + QStringLiteral("\" ") + s.description;
    // On failure, prints what the bus did show, one node a line, such as: tree item "Shopping.txt"
    // Note.
    if (!home)
        for (const QString& line : dump)
            qInfo().noquote() << line;
    QVERIFY2(home, "the home screen with its tree never showed on the bus");

    QVERIFY(contains(seen, QStringLiteral("page tab"), QStringLiteral("Connections")));
    QVERIFY(contains(seen, QStringLiteral("page tab list"), QStringLiteral("Sections")));
    QVERIFY(contains(seen, QStringLiteral("push button"), QStringLiteral("Minimize")));
    QVERIFY(contains(seen, QStringLiteral("push button"), QStringLiteral("Change path")));
    QVERIFY(contains(seen, QStringLiteral("tree item"), QStringLiteral("Shopping.txt"),
                     QStringLiteral("Note")));
    // The root row is named after the last part of the storage path.
    QVERIFY(contains(seen, QStringLiteral("tree item"), QFileInfo(storage).fileName(),
                     QStringLiteral("Folder")));
    QVERIFY(contains(seen, QStringLiteral("graphic"), QStringLiteral("Kelvara")));
    QVERIFY(contains(seen, QStringLiteral("page tab list"), QStringLiteral("Open notes")));
    QVERIFY2(rowActions.contains(QStringLiteral("Delete Note")),
             qPrintable(rowActions.join(QLatin1Char(','))));
    // U+E000 to U+F8FF is the private use area, where icon fonts keep their glyphs. Such a
    // character in a name means nothing to a screen reader.
    for (const Seen& s : seen)
        QVERIFY2(
            std::none_of(s.name.begin(), s.name.end(),
                         [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; }),
            qPrintable(s.role));
}

KELVARA_WIDGET_TEST_MAIN(TestAtspiBus)
#include "test_atspi_bus.moc"
