#pragma once

#include <QLabel>
#include <QTimer>

namespace kelvara {

// The transient message bar along the bottom of a screen, shown for four seconds. Assistive
// technology meets it as an alert named by its message, announced each time it is shown.
class MessageBar : public QLabel {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 4000;
    explicit MessageBar(QWidget* screen);
    void showMessage(const QString& text);
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer timer_;
};

} // namespace kelvara
