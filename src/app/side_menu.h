#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <vector>

class QPushButton;

namespace kelvara {

// The home screen's drawer: a blue "Menu" header and the "Home" and "Settings" entries. It
// covers its parent with a scrim while open and is opened by a drag from the parent's left
// edge (see DrawerEdge).
class SideMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 304;
    static constexpr int kSlideMs = 246;

    explicit SideMenu(QWidget* parent);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }

    bool isOpen() const { return open_; }
    void open();
    void close();
    // Follows a drag in progress: `fraction` of the drawer shown, 0 to 1.
    void dragTo(double fraction);
    // Ends a drag: opens when more than half is shown, closes otherwise.
    void settle();

    QPushButton* entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }

signals:
    void entryClicked(int index);
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animateTo(double fraction);
    void place();

    QWidget* panel_;
    std::vector<QPushButton*> entries_;
    int selected_ = 0;
    double fraction_ = 0.0;
    bool open_ = false;
    QVariantAnimation animation_;
};

// Opens the drawer when a drag starts within 20 pixels of the area's left edge. It watches
// the mouse without taking it: a plain click there still reaches the widget under it, and only
// a drag to the right is kept for the drawer.
class DrawerEdge : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 20;
    // `area` is where the edge lies; `top` leaves out a strip at its top (the title bar).
    DrawerEdge(SideMenu* menu, QWidget* area, int top);
    ~DrawerEdge() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SideMenu* menu_;
    QWidget* area_;
    int top_;
    double pressX_ = 0;
    bool tracking_ = false;
    bool dragging_ = false;
};

} // namespace kelvara
