#pragma once

#include <QWidget>

namespace kelvara {

// The "Connections" section: a placeholder with two centred lines and no controls. Also
// shown alone at "/web-config".
class Connections : public QWidget {
    Q_OBJECT
public:
    explicit Connections(QWidget* parent = nullptr);
};

// Stands in the "Notes" section until the workspace screen takes its place.
class NotesPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit NotesPlaceholder(QWidget* parent = nullptr);
};

} // namespace kelvara
