#pragma once

#include <QString>

class QApplication;

namespace kelvara {

// Registers the embedded Poppins faces and makes Poppins the font of all text, with black
// body text. Without the embedded faces the system sans font is used and one line is logged.
// Returns the family in use.
QString applyAppTheme(QApplication& app);

} // namespace kelvara
