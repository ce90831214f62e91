// Scales the application's logo to the sizes of the hicolor icon theme:
//   make_icons <logo.png> <output folder> <size>...
// writes <output folder>/<size>.png for each size.
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: make_icons <logo.png> <output folder> <size>...\n", stderr);
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    if (logo.isNull()) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0)
            return 2;
        // Area-averaging downscale keeps the small sizes from aliasing.
        const QImage icon =
            size == logo.width() && size == logo.height()
                ? logo
                : logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString path =
            out + QLatin1Char('/') + QString::number(size) + QStringLiteral(".png");
        if (!icon.save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
