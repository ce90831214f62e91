#pragma once

#include <QObject>

namespace kelvara {

// Which of a fixed number of sections is selected. Views follow `indexChanged`; the pages
// animate the change themselves.
class TabController : public QObject {
    Q_OBJECT
public:
    TabController(int length, int initialIndex, QObject* parent = nullptr)
        : QObject(parent), length_(length), index_(initialIndex) {}

    int length() const { return length_; }
    int index() const { return index_; }
    void animateTo(int index) {
        if (index < 0 || index >= length_ || index == index_)
            return;
        index_ = index;
        emit indexChanged(index_);
    }

signals:
    void indexChanged(int index);

private:
    int length_;
    int index_;
};

} // namespace kelvara
