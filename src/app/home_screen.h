#pragma once

#include <QWidget>
#include <functional>

namespace kelvara {

class SectionPages;
class SectionTab;
class SideMenu;
class TabController;

// The main screen under the title bar: the "Notes" and "Connections" sections with their
// tabs, and the side menu opened by a drag from the left edge.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;

    // `notesPage` builds the "Notes" section's view; it is called anew each time the section
    // is shown. Without it a placeholder stands in.
    explicit HomeScreen(PageFactory notesPage = {}, QWidget* parent = nullptr);

    TabController* tabController() const { return _tabController; }
    SectionTab* tab(int index) const;
    SectionPages* pages() const { return pages_; }
    SideMenu* sideMenu() const { return menu_; }
    int selectedMenuIndex() const { return _selectedIndex; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SectionTab* _buildCustomTab(int index, const QString& imagePath, const QString& label,
                                QWidget* row);
    void _handleTabSelection();
    void _onMenuItemTapped(int index);

    TabController* _tabController;
    int _selectedIndex = 0;
    SectionTab* tabs_[2] = {nullptr, nullptr};
    SectionPages* pages_ = nullptr;
    SideMenu* menu_ = nullptr;
    QWidget* appBar_ = nullptr;
};

} // namespace kelvara
