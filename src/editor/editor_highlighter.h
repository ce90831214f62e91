#pragma once

#include <QSyntaxHighlighter>
#include <QTextObjectInterface>

namespace kelvara::editor {

// Draws the inline and line attributes that Qt does not draw by itself (weights, colours,
// heading sizes, code fonts, links). Its formats live only in the layout: they never enter the
// document, its undo history or the stored text.
class EditorHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit EditorHighlighter(QTextDocument* document);

    // The one highlighter of a document, created on first use.
    static void ensure(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

// Lays out and paints embeds: the horizontal rule as a line across the text width, any other
// kind as a small labelled box.
class EmbedObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;
    static void ensure(QTextDocument* document);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

} // namespace kelvara::editor
