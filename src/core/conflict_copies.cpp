#include "conflict_copies.h"

#include <QLocale>
#include <QRegularExpression>

namespace kelvara {

namespace {

QDateTime localTime(int y, int mo, int d, int h, int mi, int s) {
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

int number(const QRegularExpressionMatch& m, const char* group) {
    return m.captured(QLatin1String(group)).toInt();
}

QDateTime stamp(const QRegularExpressionMatch& m, bool withTime) {
    return localTime(number(m, "y"), number(m, "mo"), number(m, "d"), withTime ? number(m, "h") : 0,
                     withTime ? number(m, "mi") : 0, withTime ? number(m, "s") : 0);
}

struct Pattern {
    ConflictCopyName::Tool tool;
    QRegularExpression expression;
    bool hasTime;
};

// Each pattern splits the name into the original's stem, the tool's mark and the original's
// extension; unison's mark comes after the whole name.
const QList<Pattern>& patterns() {
    using Tool = ConflictCopyName::Tool;
    static const QList<Pattern> all{
        {Tool::Syncthing,
         QRegularExpression(QStringLiteral(
             R"(^(?<stem>.+)\.sync-conflict-(?<y>\d{4})(?<mo>\d{2})(?<d>\d{2})-(?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})-(?<by>[A-Z0-9]{7})(?<ext>\.[^.]*)?$)")),
         true},
        {Tool::Nextcloud,
         QRegularExpression(QStringLiteral(
             R"(^(?<stem>.+) \(conflicted copy (?:(?<by>[^()]+) )?(?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2}) (?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})\)(?<ext>\.[^.]*)?$)")),
         true},
        {Tool::OwnCloud,
         QRegularExpression(QStringLiteral(
             R"(^(?<stem>.+)_conflict-(?<y>\d{4})(?<mo>\d{2})(?<d>\d{2})-(?<h>\d{2})(?<mi>\d{2})(?<s>\d{2})(?<ext>\.[^.]*)?$)")),
         true},
        {Tool::Dropbox,
         QRegularExpression(QStringLiteral(
             R"(^(?<stem>.+) \((?<by>[^()]+)['\x{2019}]s conflicted copy (?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2})(?: \(\d+\))?\)(?<ext>\.[^.]*)?$)")),
         false},
        {Tool::Unison,
         QRegularExpression(QStringLiteral(
             R"(^(?<stem>.+) \(conflict(?: #\d+)?_on_(?<y>\d{4})-(?<mo>\d{2})-(?<d>\d{2})(?:_was_deleted)?\)(?<ext>)$)")),
         false},
    };
    return all;
}

} // namespace

std::optional<ConflictCopyName> parseConflictCopyName(const QString& fileName) {
    for (const Pattern& p : patterns()) {
        const QRegularExpressionMatch m = p.expression.match(fileName);
        if (!m.hasMatch())
            continue;
        ConflictCopyName copy;
        copy.tool = p.tool;
        copy.original = m.captured(QStringLiteral("stem")) + m.captured(QStringLiteral("ext"));
        copy.made = stamp(m, p.hasTime);
        if (!copy.made.isValid())
            continue; // digits in the place of a date that is none: an ordinary name
        copy.hasTime = p.hasTime;
        copy.by = m.captured(QStringLiteral("by")).trimmed();
        return copy;
    }
    return std::nullopt;
}

QString conflictCopyLabel(const ConflictCopyName& copy) {
    return conflictCopyLabelForms(copy).first();
}

QStringList conflictCopyLabelForms(const ConflictCopyName& copy) {
    const QLocale english(QLocale::English);
    const auto when = [&](bool withYear) {
        const QString date = withYear ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM");
        return copy.hasTime ? english.toString(copy.made, date + QStringLiteral(" HH:mm"))
                            : english.toString(copy.made.date(), date);
    };
    return {QStringLiteral("Conflict copy, ") + when(true), when(true), when(false)};
}

std::optional<GitConflict> parseGitConflict(const QByteArray& content) {
    enum class Part { Both, Ours, Base, Theirs };
    Part part = Part::Both;
    GitConflict result;
    QList<QByteArray> ours;
    QList<QByteArray> theirs;
    bool sawBlock = false;
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const auto marker = [&line](char c) {
            return line.size() >= 7 && line.startsWith(QByteArray(7, c)) &&
                   (line.size() == 7 || line[7] == ' ');
        };
        const auto label = [&line] { return QString::fromUtf8(line.mid(8)).trimmed(); };
        if (marker('<')) {
            if (part != Part::Both)
                return std::nullopt;
            part = Part::Ours;
            if (result.oursLabel.isEmpty())
                result.oursLabel = label();
        } else if (marker('|') && part == Part::Ours) {
            part = Part::Base;
        } else if (line == "=======" && (part == Part::Ours || part == Part::Base)) {
            part = Part::Theirs;
        } else if (marker('>') && part == Part::Theirs) {
            part = Part::Both;
            sawBlock = true;
            if (result.theirsLabel.isEmpty())
                result.theirsLabel = label();
        } else {
            switch (part) {
            case Part::Both:
                ours.append(line);
                theirs.append(line);
                break;
            case Part::Ours:
                ours.append(line);
                break;
            case Part::Base:
                break;
            case Part::Theirs:
                theirs.append(line);
                break;
            }
        }
    }
    if (!sawBlock || part != Part::Both)
        return std::nullopt;
    // The line break after the last marker is the file's end, not a line of either version.
    while (!ours.isEmpty() && ours.back().isEmpty())
        ours.removeLast();
    while (!theirs.isEmpty() && theirs.back().isEmpty())
        theirs.removeLast();
    result.ours = ours.join('\n');
    result.theirs = theirs.join('\n');
    return result;
}

} // namespace kelvara
