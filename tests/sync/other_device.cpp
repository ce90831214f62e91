// Another device's Kelvara, for the two-device test. The program keeps one store per process,
// so the second device runs in a process of its own: over the store it is given, it opens one
// note through the password prompt, adds a line at the end and saves it through the save flow
// with the same password, as its user would. It reads four lines on its standard input (the
// store, the note's file, the password, the line to add), so that no password shows in a process
// listing. Exits 0 once the save is written; otherwise says on standard error which step failed.
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace kelvara;
using namespace kelvara::test;

namespace {

int fail(int code, const char* step) {
    std::fprintf(stderr, "other device: %s\n", step);
    return code;
}

} // namespace

int main(int argc, char* argv[]) {
    // HOME, the documents folder and the working directory (where config.json lives) private.
    Sandbox sandbox;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return fail(2, "cannot read the standard input");
    const QStringList lines = QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 4)
        return fail(2, "expected the store, the note, the password and the line");
    const QString& store = lines[0];
    const QString& note = lines[1];
    const QString& password = lines[2];
    const QString& line = lines[3];
    Sandbox::writeFile(sandbox.configPath(),
                       QJsonDocument(QJsonObject{{QStringLiteral("dataPath"), store}}).toJson());

    auto scope = std::make_unique<AppScope>();
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 720);
    OverlayLayer* layer = OverlayLayer::install(window.get());
    window->show();
    auto ws = std::make_unique<NotesWorkspace>(*scope, layer);
    ws->notifier().initialize();
    const NotesScreenStateNotifier& n = ws->notifier();

    ws->fileTapped(note);
    if (!answerVerifyPassword(layer, password))
        return fail(3, "no password prompt for the note");
    const bool opened = QTest::qWaitFor(
        [&] {
            const NotesScreenState& s = n.state();
            return s.activeNoteIndex >= 0 && s.activeNoteIndex < s.openNotes.size() &&
                   s.openNotes[s.activeNoteIndex].filePath == note;
        },
        10000);
    if (!opened)
        return fail(4, "the note did not open");
    WorkspaceFixture::type(n.state().openNotes.at(n.state().activeNoteIndex),
                           QLatin1Char('\n') + line);

    QSignalSpy saved(ws.get(), &NotesWorkspace::saveFinished);
    ws->_saveNote();
    if (!answerSetPassword(layer, password))
        return fail(5, "no password prompt for the save");
    if (!saved.wait(10000) || !saved.first().first().toBool())
        return fail(6, "the save did not succeed");
    ws.reset();
    window.reset();
    scope.reset();
    return 0;
}
