#include "text_writers.h"

#include <QRegularExpression>

namespace kelvara::exporting {

namespace {

const QString kBullets[] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"),
                            QStringLiteral("\u25AA")};

QString escapeMarkdown(const QString& text) {
    static const QString special = QStringLiteral("\\`*_[]<>~|#!&");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The longest run of backticks in `text`.
int longestBacktickRun(const QString& text) {
    int longest = 0;
    int current = 0;
    for (const QChar c : text) {
        current = c == QLatin1Char('`') ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

QString inlineCode(const QString& text) {
    const QString fence(longestBacktickRun(text) + 1, QLatin1Char('`'));
    const bool pad = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'));
    return fence + (pad ? QStringLiteral(" ") : QString()) + text +
           (pad ? QStringLiteral(" ") : QString()) + fence;
}

QString linkTarget(const QString& target) {
    static const QRegularExpression awkward(QStringLiteral("[\\s()<>]"));
    if (!target.contains(awkward))
        return target;
    QString escaped = target;
    escaped.replace(QLatin1Char('<'), QStringLiteral("%3C"))
        .replace(QLatin1Char('>'), QStringLiteral("%3E"));
    return QLatin1Char('<') + escaped + QLatin1Char('>');
}

QString cssColour(const QColor& colour) {
    return colour.alpha() == 255 ? colour.name(QColor::HexRgb) : colour.name(QColor::HexArgb);
}

QString markdownRun(const TextRun& run) {
    // Emphasis markers must touch the text they enclose: blanks at either end stay outside.
    qsizetype start = 0;
    qsizetype end = run.text.size();
    if (!run.code) {
        while (start < end && run.text.at(start).isSpace())
            ++start;
        while (end > start && run.text.at(end - 1).isSpace())
            --end;
    }
    const QString lead = run.text.left(start);
    const QString trail = run.text.mid(end);
    const QString core = run.text.mid(start, end - start);
    if (core.isEmpty())
        return run.text;
    QString text = run.code ? inlineCode(core) : escapeMarkdown(core);
    if (run.italic)
        text = QLatin1Char('*') + text + QLatin1Char('*');
    if (run.bold)
        text = QStringLiteral("**") + text + QStringLiteral("**");
    if (run.strike)
        text = QStringLiteral("~~") + text + QStringLiteral("~~");
    if (run.underline)
        text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
    QStringList styles;
    if (run.foreground)
        styles << QStringLiteral("color: ") + cssColour(*run.foreground);
    if (run.background)
        styles << QStringLiteral("background-color: ") + cssColour(*run.background);
    if (!styles.isEmpty())
        text = QStringLiteral("<span style=\"") + styles.join(QStringLiteral("; ")) +
               QStringLiteral("\">") + text + QStringLiteral("</span>");
    if (!run.link.isEmpty())
        text = QLatin1Char('[') + text + QStringLiteral("](") + linkTarget(run.link) +
               QLatin1Char(')');
    return lead + text + trail;
}

QString markdownInline(const NoteLine& line) {
    QString text;
    for (const TextRun& run : line.runs)
        text += markdownRun(run);
    // A soft line break inside the line: a hard break in Markdown.
    text.replace(QChar(QChar::LineSeparator), QStringLiteral("\\\n"));
    // Text that would start a list, a heading or a quote at the start of a line is text here.
    static const QRegularExpression listStart(QStringLiteral("^(\\s*)([-+]|\\d+[.)])(\\s|$)"));
    const QRegularExpressionMatch match = listStart.match(text);
    if (match.hasMatch()) {
        const qsizetype at = match.capturedEnd(2) - 1;
        text.insert(at, QLatin1Char('\\'));
    }
    return text;
}

// A fence longer than any backtick run inside the code block.
QString codeFence(const std::vector<NoteLine>& lines, std::size_t from, std::size_t to) {
    int longest = 0;
    for (std::size_t i = from; i < to; ++i)
        longest = std::max(longest, longestBacktickRun(lines[i].plainText()));
    return QString(std::max(3, longest + 1), QLatin1Char('`'));
}

bool isList(const NoteLine& line) {
    return line.block == QLatin1String("ul") || line.block == QLatin1String("ol") ||
           line.block == QLatin1String("cl");
}

} // namespace

QString toMarkdown(const std::vector<NoteLine>& lines) {
    QStringList out;
    // Markdown joins adjacent lines into one paragraph: blocks are set apart by a blank line,
    // except items of one list and lines of one quote, which stay together. Bullets use "*"
    // and checklist items "-", so that a checklist right after a bullet list stays a list of
    // its own.
    auto separate = [&out] {
        if (!out.isEmpty() && !out.back().isEmpty())
            out << QString();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const NoteLine& line = lines[i];
        const NoteLine* previous = i > 0 ? &lines[i - 1] : nullptr;
        if (line.kind == NoteLine::Kind::Rule) {
            separate();
            out << QStringLiteral("---");
            continue;
        }
        if (line.block == QLatin1String("code")) {
            std::size_t end = i;
            while (end < lines.size() && lines[end].block == QLatin1String("code") &&
                   lines[end].kind == NoteLine::Kind::Text)
                ++end;
            const QString fence = codeFence(lines, i, end);
            separate();
            out << fence;
            for (std::size_t k = i; k < end; ++k)
                out << lines[k].plainText().replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
            out << fence;
            i = end - 1;
            continue;
        }
        const QString text = markdownInline(line);
        if (isList(line)) {
            if (!previous || !isList(*previous))
                separate();
            const QString pad(4 * line.indent, QLatin1Char(' '));
            QString marker =
                line.block == QLatin1String("ol")
                    ? QString::number(line.number) + QStringLiteral(". ")
                : line.block == QLatin1String("cl")
                    ? (line.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] "))
                    : QStringLiteral("* ");
            out << pad + marker + text;
            continue;
        }
        if (line.block == QLatin1String("quote")) {
            if (previous && previous->block == QLatin1String("quote"))
                out << QStringLiteral(">");
            else
                separate();
            out << QStringLiteral("> ") + text;
            continue;
        }
        separate();
        if (line.heading > 0)
            out << QString(line.heading, QLatin1Char('#')) + QLatin1Char(' ') + text;
        else if (!text.isEmpty())
            out << text;
    }
    while (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString toPlainText(const std::vector<NoteLine>& lines) {
    QString out;
    for (const NoteLine& line : lines) {
        if (line.kind == NoteLine::Kind::Rule) {
            out += QString(40, QChar(0x2500)) + QLatin1Char('\n');
            continue;
        }
        QString prefix(4 * line.indent, QLatin1Char(' '));
        if (line.block == QLatin1String("ul"))
            prefix += kBullets[line.indent % 3] + QLatin1Char(' ');
        else if (line.block == QLatin1String("ol"))
            prefix += QString::number(line.number) + QStringLiteral(". ");
        else if (line.block == QLatin1String("cl"))
            prefix += line.checked ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
        else if (line.block == QLatin1String("quote"))
            prefix += QStringLiteral("> ");
        QString text = line.plainText();
        text.replace(QChar(QChar::LineSeparator),
                     QLatin1Char('\n') + QString(prefix.size(), QLatin1Char(' ')));
        out += prefix + text + QLatin1Char('\n');
    }
    return out;
}

} // namespace kelvara::exporting
