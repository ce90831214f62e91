#pragma once

#include <QChar>
#include <QColor>
#include <QString>

namespace kelvara {

// A file's extension as the icon lookup takes it: from the last dot of the name (the dot
// included), lower-cased; empty when the name has no dot after its first character.
QString fileExtension(const QString& fileName);

// One glyph of the Material Icons font and the colour it is drawn in.
struct FileIcon {
    QChar glyph;
    QColor color;
    bool operator==(const FileIcon& other) const = default;
};

// The icon for a lower-cased extension; extensions without an icon of their own get the
// text-file icon.
FileIcon fileIconFor(const QString& extension);

// The text-file icon, which is also what unknown extensions get.
FileIcon textFileIcon();

// A FIFO, a socket or a device in the storage folder, whatever its name: it opens nothing.
FileIcon specialFileIcon();

// A folder the user may not read, in place of the closed or open folder.
FileIcon unreadableFolderIcon();

} // namespace kelvara
