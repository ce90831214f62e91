#include "editor_clipboard.h"

#include "document_conversion.h"
#include "editor_controller.h"
#include "editor_format.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

namespace kelvara::editor {

namespace {

QString plainText(const QTextCursor& selection) {
    QString text = selection.selection().toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

NoteJson lineAttributesOf(const QTextBlock& block) {
    NoteJson line = NoteJson::object();
    const QTextBlockFormat format = block.blockFormat();
    if (format.headingLevel() >= 1 && format.headingLevel() <= 6)
        line["heading"] = format.headingLevel();
    if (const QTextList* list = block.textList()) {
        const QTextListFormat::Style style = list->format().style();
        if (format.marker() != QTextBlockFormat::MarkerType::NoMarker) {
            line["block"] = "cl";
            if (format.marker() == QTextBlockFormat::MarkerType::Checked)
                line["checked"] = true;
        } else if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                   style == QTextListFormat::ListSquare) {
            line["block"] = "ul";
        } else {
            line["block"] = "ol";
        }
    }
    return line;
}

// A heading's own weight is the heading, not bold text.
NoteJson inlineAttributesOf(const QTextCharFormat& format, bool inHeading) {
    NoteJson attributes = NoteJson::object();
    if (format.fontWeight() >= QFont::DemiBold && !inHeading)
        attributes["b"] = true;
    if (format.fontItalic())
        attributes["i"] = true;
    const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
    if (format.fontUnderline() && !link)
        attributes["u"] = true;
    if (format.fontStrikeOut())
        attributes["s"] = true;
    if (link)
        attributes["a"] = toWtf8(format.anchorHref());
    return attributes;
}

} // namespace

QMimeData* mimeForSelection(const EditorController& controller, const QTextCursor& selection) {
    auto* mime = new QMimeData;
    if (!selection.hasSelection() || !controller.document())
        return mime;
    mime->setData(QString::fromLatin1(kNoteFragmentMimeType),
                  serializeRange(*controller.document(), selection.selectionStart(),
                                 selection.selectionEnd()));
    mime->setText(plainText(selection));
    return mime;
}

bool canInsertMime(const QMimeData* source) {
    return source && (source->hasFormat(QString::fromLatin1(kNoteFragmentMimeType)) ||
                      source->hasHtml() || source->hasText());
}

std::vector<NoteOperation> operationsFromHtml(const QString& html) {
    QTextDocument scratch;
    scratch.setHtml(html);
    std::vector<NoteOperation> operations;
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        const bool heading = block.blockFormat().headingLevel() > 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.replace(QChar::Nbsp, QLatin1Char(' '));
            if (!text.isEmpty())
                operations.push_back(
                    {text, std::nullopt, inlineAttributesOf(fragment.charFormat(), heading)});
        }
        // The last line's break is the scratch document's own end, not pasted text.
        if (block.next().isValid())
            operations.push_back({QStringLiteral("\n"), std::nullopt, lineAttributesOf(block)});
    }
    return operations;
}

void insertMime(EditorController& controller, const QMimeData* source) {
    if (!source)
        return;
    const QString ours = QString::fromLatin1(kNoteFragmentMimeType);
    if (source->hasFormat(ours)) {
        try {
            controller.insertOperations(NoteDocument::parse(source->data(ours), false).operations);
            return;
        } catch (const std::exception&) {
            // A damaged fragment still pastes as its plain text below.
        }
    }
    if (source->hasHtml()) {
        controller.insertOperations(operationsFromHtml(source->html()));
        return;
    }
    if (source->hasText())
        controller.insertPlainText(source->text());
}

} // namespace kelvara::editor
