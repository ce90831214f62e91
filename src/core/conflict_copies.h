#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvara {

// A copy that a sync tool left beside a file when the file was changed on two devices before
// they heard of each other: the one name holds one version, the copy the other. Recognised by
// the names each tool documents:
// - Syncthing: "<name>.sync-conflict-YYYYMMDD-HHMMSS-<device>.<ext>";
// - Nextcloud and ownCloud: "<name> (conflicted copy [<user> ]YYYY-MM-DD HHMMSS).<ext>", and
//   older ownCloud clients "<name>_conflict-YYYYMMDD-HHMMSS.<ext>";
// - Dropbox: "<name> (<someone>'s conflicted copy YYYY-MM-DD[ (N)]).<ext>";
// - unison: "<name>.<ext> (conflict[ #N]_on_YYYY-MM-DD)".
struct ConflictCopyName {
    enum class Tool { Syncthing, Nextcloud, OwnCloud, Dropbox, Unison };
    Tool tool = Tool::Syncthing;
    // The file name of the file the copy belongs to, in the same folder.
    QString original;
    // When the tool made the copy, in local time; a date alone where the tool gives no time.
    QDateTime made;
    bool hasTime = false;
    // Whose copy the name says it is (Dropbox's person, Syncthing's short device id), or empty.
    QString by;
};

std::optional<ConflictCopyName> parseConflictCopyName(const QString& fileName);

// How a copy's row names it: by when it was made ("Conflict copy, 2 Jan 2027 11:01").
QString conflictCopyLabel(const ConflictCopyName& copy);
// The same, then shorter forms for a narrow row, down to the time alone ("2 Jan 11:01"): the
// time is what tells a note's copies apart, so it is the last thing to go.
QStringList conflictCopyLabelForms(const ConflictCopyName& copy);

// A file that git left with conflict markers: the lines between "<<<<<<<" and "=======" are
// one version, those up to ">>>>>>>" the other (a "|||||||" section, the common ancestor, is
// left out), and the lines outside every marked block belong to both.
struct GitConflict {
    QByteArray ours;
    QByteArray theirs;
    // What the markers name the two versions by (a branch, a commit), or empty.
    QString oursLabel;
    QString theirsLabel;
};

// The two versions of `content`, or nothing when it holds no complete set of markers.
std::optional<GitConflict> parseGitConflict(const QByteArray& content);

} // namespace kelvara
