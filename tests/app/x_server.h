#pragma once

// What the tests that run under Xvfb with openbox ask of the X server directly: the pointer
// through xdotool, and the window manager's state and a window's place through xprop and
// xwininfo.

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace kelvara::test {

inline bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

inline bool pointerTo(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// openbox starts beside the test; a window mapped before it manages the screen is placed by
// nobody. True once the root window names a running window manager.
inline bool windowManagerRunning() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
}

// Where the X server has the window, as the user sees it. Qt learns a position from the window
// manager's configure notices, which can trail the server on a loaded machine.
inline QRect serverGeometry(WId id) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    if (!xwininfo.waitForFinished(5000))
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString field = line.section(QLatin1Char(':'), 0, 0).trimmed();
        const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (field == QLatin1String("Absolute upper-left X"))
            x = value;
        else if (field == QLatin1String("Absolute upper-left Y"))
            y = value;
        else if (field == QLatin1String("Width"))
            width = value;
        else if (field == QLatin1String("Height"))
            height = value;
    }
    return {x, y, width, height};
}

} // namespace kelvara::test
