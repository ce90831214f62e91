#pragma once

#include "core/encryption_service.h"
#include "core/note_document.h"
#include "dialogs/overlay_layer.h"
#include "dialogs/password_dialog.h"
#include "dialogs/secret_field.h"
#include "dialogs/unsaved_changes_dialog.h"
#include "dialogs/verify_password_form.h"
#include "dialogs/verify_pin_form.h"
#include "session/state_fixture.h"
#include "workspace/notes_workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <optional>

namespace kelvara::test {

// The doubled backslash leaves a JSON escape in the string, as a raw line break is not allowed
// inside a JSON string.
inline const QString kBody = QStringLiteral("[{\"insert\":\"hello world\\n\"}]");

// The Base64 note file `openssl enc` reads: key = password padded with blanks to 32 bytes.
inline std::optional<QByteArray> opensslDecrypt(const QString& path, const QString& password) {
    QByteArray key = password.toUtf8();
    // The padding counts UTF-8 bytes, not characters: "secret" gets 26 blanks, "é" gets 30. The
    // password must fit in 32 bytes.
    key.append(QByteArray(32 - key.size(), ' '));
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-ecb"),
             QStringLiteral("-K"), QString::fromLatin1(key.toHex()), QStringLiteral("-a"),
             QStringLiteral("-A")});
    p.write(Sandbox::readFile(path) + '\n');
    // openssl reads its input to the end, so without this it would keep waiting for more. A failed
    // start, a timeout or a nonzero exit code gives nullopt.
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

inline void writeNoteFile(const QString& path, const QString& json, const QString& password) {
    QDir().mkpath(QFileInfo(path).path());
    Sandbox::writeFile(path, EncryptionService::encryptText(json, password).toLatin1());
}

// A note with a heading, bold text, a link and a bulleted list, in its stored form.
inline const QString kFormattedBody = QStringLiteral(
    "[{\"insert\":\"Groceries\"},{\"insert\":\"\\n\",\"attributes\":{\"heading\":1}},"
    "{\"insert\":\"Buy \"},{\"insert\":\"fresh\",\"attributes\":{\"b\":true}},"
    "{\"insert\":\" milk at \"},{\"insert\":\"the shop\",\"attributes\":{\"a\":"
    "\"https://example.com/\"}},{\"insert\":\"\\nEggs\"},{\"insert\":\"\\n\",\"attributes\":"
    "{\"block\":\"ul\"}},{\"insert\":\"Bread\"},{\"insert\":\"\\n\",\"attributes\":"
    "{\"block\":\"ul\"}}]");

// The attributes (compact JSON, empty for none) of the line of a stored body whose text is
// `line`, or of the run of text holding `piece`; absent when the body has no such line or run.
inline std::optional<QByteArray> lineAttributesIn(const QByteArray& body, const QString& line) {
    QString current;
    for (const NoteOperation& op : NoteDocument::parse(body).operations) {
        for (QChar c : op.text) {
            if (c != QLatin1Char('\n')) {
                current += c;
                continue;
            }
            if (current == line)
                return op.attributes.empty() ? QByteArray() : compactJson(op.attributes);
            current.clear();
        }
    }
    return std::nullopt;
}
inline std::optional<QByteArray> runAttributesIn(const QByteArray& body, const QString& piece) {
    for (const NoteOperation& op : NoteDocument::parse(body).operations) {
        if (op.text.contains(piece))
            return op.attributes.empty() ? QByteArray() : compactJson(op.attributes);
    }
    return std::nullopt;
}

// What the toasts over `layer` say, oldest first.
inline QStringList toastsOf(OverlayLayer* layer) {
    QStringList out;
    for (QObject* child : layer->toastLayer()->children())
        if (auto* w = qobject_cast<QWidget*>(child);
            w && w->objectName() == QLatin1String("appToast"))
            out << w->accessibleName();
    return out;
}

// The prompts answered as a user fills them in; each is false when its prompt is not on top.

// The set-password prompt of a save: `password` twice.
inline bool answerSetPassword(const OverlayLayer* layer, const QString& password) {
    auto* dialog = qobject_cast<PasswordDialog*>(layer->topDialog());
    if (!dialog)
        return false;
    dialog->passwordField()->lineEdit()->setText(password);
    dialog->confirmField()->lineEdit()->setText(password);
    dialog->_submit();
    return true;
}

// The password form of a note being opened.
inline bool answerVerifyPassword(const OverlayLayer* layer, const QString& password) {
    auto* form = qobject_cast<VerifyPasswordForm*>(layer->topDialog());
    if (!form)
        return false;
    form->passwordField()->lineEdit()->setText(password);
    form->_submit();
    return true;
}

// The PIN form of a deletion: the code it shows, typed back.
inline bool answerPin(const OverlayLayer* layer) {
    auto* form = qobject_cast<VerifyPinForm*>(layer->topDialog());
    if (!form)
        return false;
    const QString shown = form->pinLabel()->text().section(QLatin1Char(' '), -1);
    form->pinField()->lineEdit()->setText(shown);
    form->_submit();
    return true;
}

// A window with its overlay layer and a workspace over a private storage folder.
struct WorkspaceFixture : ScopeFixture {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    OverlayLayer* layer = nullptr;
    std::unique_ptr<NotesWorkspace> ws;

    WorkspaceFixture() {
        window->resize(1280, 720);
        layer = OverlayLayer::install(window.get());
        window->show();
        ws = std::make_unique<NotesWorkspace>(*scope, layer);
        ws->notifier().initialize();
    }
    ~WorkspaceFixture() {
        // The workspace was given the layer and the scope, so it goes first, then the window; the
        // base class with the scope follows after this body.
        ws.reset();
        window.reset();
    }

    NotesScreenStateNotifier& n() { return ws->notifier(); }
    const NotesScreenState& state() { return ws->notifier().state(); }
    OpenNote tab(int i) { return state().openNotes.at(i); }
    // Needs an active tab, as at() does not accept an index of -1.
    OpenNote active() { return state().openNotes.at(state().activeNoteIndex); }
    QString path(const QString& rel) const { return storage + QLatin1Char('/') + rel; }

    // Null if the top dialog is of another type.
    template <typename T> T* top() const { return qobject_cast<T*>(layer->topDialog()); }

    QStringList toasts() const { return toastsOf(layer); }

    // Opens a stored note through the password prompt; true once its tab is the active one.
    bool open(const QString& file, const QString& password) {
        ws->fileTapped(file);
        if (!answerVerifyPassword(layer, password))
            return false;
        QCoreApplication::processEvents();
        const NotesScreenState& s = state();
        return s.activeNoteIndex >= 0 && s.activeNoteIndex < s.openNotes.size() &&
               s.openNotes[s.activeNoteIndex].filePath == file;
    }

    // Answers the set-password dialog of a save.
    bool givePassword(const QString& password) { return answerSetPassword(layer, password); }

    // Saves the active tab with `password` and waits for the outcome.
    bool save(const QString& password) {
        QSignalSpy done(ws.get(), &NotesWorkspace::saveFinished);
        ws->_saveNote();
        // Without a set-password dialog on top, the save counts as failed and nothing is waited
        // for.
        if (!givePassword(password))
            return false;
        // wait() counts only signals that arrive while it runs, so saveFinished has to come from
        // the event loop after the dialog is submitted.
        if (!done.wait(10000))
            return false;
        return done.first().first().toBool();
    }

    // Confirms the PIN dialog by typing back the code it shows.
    bool confirmPin() { return answerPin(layer); }

    // Edits the document through a separate cursor, so no key events are sent and the editor's own
    // cursor is not used.
    static void type(const OpenNote& tab, const QString& text) {
        QTextCursor cursor(tab.editorController()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
};

} // namespace kelvara::test
