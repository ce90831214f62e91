#pragma once

#include "note_lines.h"

#include <QTextDocument>
#include <memory>

namespace kelvara::exporting {

// Who reads the formatted document decides how checklists and rules are carried.
enum class Presentation {
    Paged,        // PDF and printing: ticks as the glyphs ☐ and ☑, rules drawn by the layout
    Html,         // list items with checked/unchecked markers, rules as <hr>
    OpenDocument, // ticks as glyphs, rules as a drawn line image (the ODF writer drops <hr>)
};

// A QTextDocument whose formats show the note: the editor keeps its attributes in private
// properties and paints them itself, which no writer of Qt understands, so every visible
// attribute is turned into the standard character, block and list formats here.
std::unique_ptr<QTextDocument> presentationDocument(const std::vector<NoteLine>& lines,
                                                    const QString& title,
                                                    Presentation presentation);

// The body font of exported documents, in points.
inline constexpr qreal kBodyPointSize = 10.5;

} // namespace kelvara::exporting
