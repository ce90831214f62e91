#pragma once

#include "note_lines.h"

#include <QString>

namespace kelvara::exporting {

// CommonMark with the GitHub extensions for strikethrough and task lists. Qt's own Markdown
// writer drops horizontal rules and underlines and lets a quote's marker run into the code
// block after it, so the lines are written here. Line breaks inside a paragraph become hard
// breaks; alignment and text direction have no Markdown form and are left out; underline and
// colours are written as inline HTML, which Markdown allows.
QString toMarkdown(const std::vector<NoteLine>& lines);

// Plain text: one line per line of the note, with the list numbers, bullets and ticks the
// editor shows, quotes behind "> ", indentation as four spaces a level and rules as a line of
// box-drawing characters.
QString toPlainText(const std::vector<NoteLine>& lines);

} // namespace kelvara::exporting
