#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <vector>

namespace kelvara {

// Side-by-side pages that slide from one to another. A page exists only while it is shown:
// it is built when the view moves to it and released once the view has moved away. A page
// whose text field still has the keyboard focus is held until the focus leaves it, so what
// the user was typing is not torn away; coming back to a held page shows it as it was.
class SectionPages : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;
    static constexpr int kSlideMs = 300;

    SectionPages(std::vector<PageFactory> factories, int initialIndex, QWidget* parent = nullptr);

    void slideTo(int index);
    int currentIndex() const { return index_; }
    // The page's widget, or null while it is released.
    QWidget* page(int index) const;
    bool isSliding() const { return animation_.state() == QAbstractAnimation::Running; }

signals:
    void pageBuilt(int index, QWidget* page);
    void slideFinished(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensurePage(int index);
    void releaseHiddenPages();
    static bool holdsTextFocus(const QWidget* page);
    void placePages();

    std::vector<PageFactory> factories_;
    std::vector<QPointer<QWidget>> pages_;
    int index_;
    double position_;
    QVariantAnimation animation_;
};

} // namespace kelvara
