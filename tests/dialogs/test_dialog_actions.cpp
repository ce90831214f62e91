// An action given to a prompt may delete the prompt itself (a workflow that tears down what
// opened it). The prompt must not touch the action's storage after that: the address
// sanitizer build turns such a read into a failure.
#include "common/widget_test_main.h"
#include "dialog_fixture.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/password_dialog.h"

#include <QPointer>
#include <QPushButton>

using namespace kelvara;

namespace {

enum class Answer { SavePassword, Confirm, Cancel };

} // namespace
Q_DECLARE_METATYPE(Answer)

class TestDialogActions : public QObject {
    Q_OBJECT
private slots:
    void actionDeletingItsDialog_data();
    void actionDeletingItsDialog();
};

void TestDialogActions::actionDeletingItsDialog_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("password dialog, Save") << Answer::SavePassword;
    QTest::newRow("confirmation, Confirm") << Answer::Confirm;
    QTest::newRow("confirmation, Cancel") << Answer::Cancel;
}

void TestDialogActions::actionDeletingItsDialog() {
    QFETCH(Answer, answer);
    DialogWindow window;
    QVERIFY(window.ready());

    // Long enough to live on the heap inside the action's own storage.
    const QString marker(200, QLatin1Char('m'));
    QString seen;
    QPointer<QWidget> dialog;
    auto deleteThenRead = [&dialog, &seen, marker] {
        delete dialog.data();
        seen = marker;
    };

    if (answer == Answer::SavePassword) {
        auto* password = PasswordDialog::open(
            window.workspaceField(), [deleteThenRead](const QString&) { deleteThenRead(); });
        dialog = password;
        DialogWindow::settle();
        password->passwordField()->lineEdit()->setText(QStringLiteral("password1"));
        password->confirmField()->lineEdit()->setText(QStringLiteral("password1"));
        password->saveButton()->click();
    } else {
        auto* confirmation = new ConfirmationDialog(
            QStringLiteral("Delete"), QStringLiteral("Sure?"), QStringLiteral("Delete"), Qt::red,
            answer == Answer::Confirm ? std::function<void()>(deleteThenRead) : nullptr,
            answer == Answer::Cancel ? std::function<void()>(deleteThenRead) : nullptr);
        dialog = confirmation;
        window.layer()->showDialog(confirmation);
        DialogWindow::settle();
        (answer == Answer::Confirm ? confirmation->confirmButton() : confirmation->cancelButton())
            ->click();
    }

    QCOMPARE(seen, marker);
    QVERIFY(dialog.isNull());
    DialogWindow::settle();
    QVERIFY(!window.layer()->hasDialog());
}

KELVARA_WIDGET_TEST_MAIN(TestDialogActions)
#include "test_dialog_actions.moc"
