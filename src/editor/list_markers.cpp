#include "list_markers.h"

#include "editor_format.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextLayout>

namespace kelvara::editor {

namespace {

// Consecutive numbered lines count together per indentation level; a deeper line does not
// interrupt the count of a shallower one.
int itemNumber(const QTextBlock& block, int indent) {
    int number = 1;
    for (QTextBlock previous = block.previous(); previous.isValid();
         previous = previous.previous()) {
        const NoteJson& attributes = parsedAttributes(lineAttributes(previous.blockFormat()));
        if (text(attributes, "block") != QLatin1String("ol"))
            break;
        const int level = integer(attributes, "indent");
        if (level < indent)
            break;
        if (level == indent)
            ++number;
    }
    return number;
}

} // namespace

std::optional<LineMarker> lineMarker(const QTextBlock& block) {
    const NoteJson& attributes = parsedAttributes(lineAttributes(block.blockFormat()));
    const QString kind = text(attributes, "block");
    if (kind.isEmpty() || kind == QLatin1String("code"))
        return std::nullopt;
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    const QPointF origin = layout->position();
    const bool rtl = block.blockFormat().layoutDirection() == Qt::RightToLeft;
    const qreal lineLeft = origin.x() + line.x();
    const qreal lineRight = lineLeft + line.width();
    const qreal top = origin.y() + line.y();
    LineMarker marker;
    if (kind == QLatin1String("quote")) {
        marker.kind = LineMarker::QuoteBar;
        const QRectF bounds = block.document()->documentLayout()->blockBoundingRect(block);
        const qreal x = rtl ? lineRight + kQuoteGutter - 7 : lineLeft - kQuoteGutter + 4;
        marker.rect = QRectF(x, bounds.top(), 3, bounds.height());
        return marker;
    }
    const qreal gutterLeft = rtl ? lineRight : lineLeft - kMarkerGutter;
    const int indent = integer(attributes, "indent");
    if (kind == QLatin1String("cl")) {
        marker.kind = LineMarker::Checkbox;
        marker.checked = flag(attributes, "checked");
        const qreal size = 14;
        marker.rect = QRectF(gutterLeft + (kMarkerGutter - size) / 2,
                             top + (line.height() - size) / 2, size, size);
    } else if (kind == QLatin1String("ol")) {
        marker.kind = LineMarker::Number;
        marker.label = QString::number(itemNumber(block, indent)) + QLatin1Char('.');
        marker.rect = QRectF(gutterLeft - 14, top, kMarkerGutter + 8, line.height());
    } else if (kind == QLatin1String("ul")) {
        static const QString bullets[] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"),
                                          QStringLiteral("\u25AA")};
        marker.kind = LineMarker::Bullet;
        marker.label = bullets[std::max(indent, 0) % 3];
        marker.rect = QRectF(gutterLeft, top, kMarkerGutter, line.height());
    } else {
        return std::nullopt; // an unknown block kind read from a file: shown as plain lines
    }
    return marker;
}

void paintLineMarker(QPainter& painter, const LineMarker& marker, const QFont& font) {
    painter.save();
    switch (marker.kind) {
    case LineMarker::QuoteBar:
        painter.fillRect(marker.rect, QColor(0xBD, 0xBD, 0xBD));
        break;
    case LineMarker::Checkbox: {
        const QRectF box = marker.rect.adjusted(0.5, 0.5, -0.5, -0.5);
        if (marker.checked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x3F, 0x51, 0xB5));
            painter.drawRoundedRect(box, 2, 2);
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setPen(QPen(QColor(0x75, 0x75, 0x75), 1.5));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(box, 2, 2);
        }
        break;
    }
    case LineMarker::Bullet:
    case LineMarker::Number:
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(marker.rect, Qt::AlignVCenter | Qt::AlignHCenter, marker.label);
        break;
    }
    painter.restore();
}

} // namespace kelvara::editor
