#include "line_diff.h"

#include "core/note_document.h"

#include <dtl/dtl.hpp>
#include <string>
#include <vector>

namespace kelvara {

LineDiff diffLines(const QStringList& ours, const QStringList& theirs) {
    // Wu's O(NP) difference over whole lines: fast for two versions that differ in a few
    // places, however long the note.
    std::vector<std::u16string> a;
    std::vector<std::u16string> b;
    a.reserve(static_cast<size_t>(ours.size()));
    b.reserve(static_cast<size_t>(theirs.size()));
    for (const QString& line : ours)
        a.push_back(line.toStdU16String());
    for (const QString& line : theirs)
        b.push_back(line.toStdU16String());
    dtl::Diff<std::u16string> diff(a, b);
    diff.compose();

    LineDiff result;
    result.oursChanged.fill(false, ours.size());
    result.theirsChanged.fill(false, theirs.size());
    int i = 0;
    int j = 0;
    bool inHunk = false;
    for (const auto& [line, info] : diff.getSes().getSequence()) {
        (void)line;
        const dtl::edit_t kind = info.type;
        if (kind == dtl::SES_COMMON) {
            inHunk = false;
            ++i;
            ++j;
            continue;
        }
        if (!inHunk)
            result.hunks.append({i, j});
        inHunk = true;
        if (kind == dtl::SES_DELETE)
            result.oursChanged[i++] = true;
        else
            result.theirsChanged[j++] = true;
    }
    return result;
}

QStringList storedBodyLines(const QString& stored) {
    QString text;
    try {
        const NoteDocument doc = NoteDocument::parse(QStringView(stored));
        for (const NoteOperation& op : doc.operations)
            text += op.isEmbed() ? QString(QChar(0xFFFC)) : op.text;
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
    } catch (const std::exception&) {
        text = stored;
    }
    return text.split(QLatin1Char('\n'));
}

} // namespace kelvara
