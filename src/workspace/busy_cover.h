#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace kelvara {

// A progress indicator laid over a panel instead of in place of it: the panel stays shown
// underneath, so the control that has the keyboard focus in it keeps it while the store
// reloads (hiding a focused widget hands the focus to the next one).
class BusyCover : public QWidget {
    Q_OBJECT
public:
    explicit BusyCover(QWidget* parent);

    // Lies over `panel` (a sibling) until hidden, following its geometry.
    void cover(QWidget* panel);
    void uncover();
    bool isCovering() const { return !isHidden(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> panel_;
};

// Shows `page` in `stack`. For the progress page, while the focus is inside the page shown
// now, `cover` lies over the stack instead; any other page takes the cover away. Answers
// whether the page shown before stays shown (under the cover).
bool showPanelPage(QStackedWidget* stack, QWidget* page, QWidget* progressPage, BusyCover* cover);

} // namespace kelvara
