// The notes screen's ways into export and print: the panel's buttons and menu, and the keys.

#include "common/widget_test_main.h"
#include "dialogs/confirmation_dialog.h"
#include "editor/editor_view.h"
#include "export/export_flow.h"
#include "screen_fixture.h"
#include "workspace/editor_panel.h"

#include <QAccessible>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

using namespace kelvara;
using namespace kelvara::test;

class TestExportHooks : public QObject {
    Q_OBJECT

private slots:
    void buttonsHaveNamesAndKeyboardPaths() {
        ScreenFixture f;
        QVERIFY(f.waitForTree());
        f.addTab(storedTab(QStringLiteral("Plan"), QStringLiteral("[{\"insert\":\"body\\n\"}]"),
                           f.path(QStringLiteral("Plan.txt"))));
        EditorPanel* panel = f.screen->findChild<EditorPanel*>();
        QVERIFY(panel);
        for (QToolButton* button : {panel->exportButton(), panel->printButton()}) {
            QVERIFY(button->isVisible());
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }
        QCOMPARE(
            QAccessible::queryAccessibleInterface(panel->exportButton())->text(QAccessible::Name),
            QStringLiteral("Export\u2026"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(panel->printButton())->text(QAccessible::Name),
            QStringLiteral("Print"));
        QStringList entries;
        for (QAction* action : panel->printButton()->menu()->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{QStringLiteral("Print\u2026"),
                                       QStringLiteral("Print Preview\u2026")}));
        // Tab from the title reaches both buttons before the toolbar.
        panel->titleField()->setFocus();
        QSet<QWidget*> reached;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        QVERIFY(reached.contains(panel->exportButton()));
        QVERIFY(reached.contains(panel->printButton()));
    }

    void ways_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("export button") << "button";
        QTest::newRow("Ctrl+Shift+E in the body") << "keys";
    }
    void ways() {
        QFETCH(QString, way);
        ScreenFixture f;
        QVERIFY(f.waitForTree());
        f.addTab(storedTab(QStringLiteral("Plan"), QStringLiteral("[{\"insert\":\"hello\\n\"}]"),
                           f.path(QStringLiteral("Plan.txt"))));
        EditorPanel* panel = f.screen->findChild<EditorPanel*>();
        QString proposed;
        exporting::ExportFlow::setSaveDialog(
            [&](QWidget*, const QString& path, const QStringList&,
                std::function<void(std::optional<exporting::SaveChoice>)> done) {
                proposed = path;
                done(std::nullopt);
            });
        if (way == QLatin1String("button")) {
            panel->exportButton()->click();
        } else {
            panel->body()->setFocus();
            QTRY_VERIFY(panel->body()->hasFocus());
            QTest::keyClick(panel->body(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        }
        auto* card = f.top<ConfirmationDialog>();
        QVERIFY(card);
        card->confirmButton()->click();
        QCOMPARE(proposed, QDir::homePath() + QStringLiteral("/Documents/Plan.pdf"));
        exporting::ExportFlow::setSaveDialog({});
    }

    void ctrlPOpensThePrintDialog() {
        ScreenFixture f;
        QVERIFY(f.waitForTree());
        f.addTab(storedTab(QStringLiteral("Plan"), QStringLiteral("[{\"insert\":\"hello\\n\"}]"),
                           f.path(QStringLiteral("Plan.txt"))));
        EditorPanel* panel = f.screen->findChild<EditorPanel*>();
        int opened = 0;
        exporting::ExportFlow::setPrintDialog(
            [&](QWidget*, QPrinter*, std::function<void(bool)> done) {
                ++opened;
                done(false);
            });
        panel->body()->setFocus();
        QTRY_VERIFY(panel->body()->hasFocus());
        QTest::keyClick(panel->body(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(opened, 1);
        panel->printButton()->menu()->actions().front()->trigger();
        QCOMPARE(opened, 2);
        exporting::ExportFlow::setPrintDialog({});
    }
};

KELVARA_WIDGET_TEST_MAIN(TestExportHooks)
#include "test_export_hooks.moc"
