#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Widget tests never see the real home, config.json or documents folder: HOME, the XDG
// folders and the working directory point into a temporary folder before Qt starts. Tests that
// need files of their own use kelvara::test::Sandbox (common/sandbox.h) on top. They run
// offscreen unless a platform was chosen (the window-manager tests choose xcb).
#define KELVARA_WIDGET_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv) {                                                              \
        QTemporaryDir sandbox;                                                                     \
        if (!sandbox.isValid())                                                                    \
            return 2;                                                                              \
        const QByteArray home = QFile::encodeName(sandbox.path());                                 \
        qputenv("HOME", home);                                                                     \
        qputenv("XDG_CONFIG_HOME", home + "/.config");                                             \
        qputenv("XDG_DATA_HOME", home + "/.local/share");                                          \
        qputenv("XDG_DOCUMENTS_DIR", home + "/Documents");                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QDir::setCurrent(sandbox.path());                                                          \
        QApplication app(argc, argv);                                                              \
        QApplication::setQuitOnLastWindowClosed(false);                                            \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
