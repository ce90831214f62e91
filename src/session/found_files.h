#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <iterator>
#include <memory>
#include <vector>

namespace kelvara {

// The files a file-name search found, kept in what their rows need: each folder's path once,
// each file's name as its bytes, and whether it can be opened as a note at all (a row that
// cannot is empty). A file's full path and its title are made when asked for, so a search that
// finds a whole store of 100,000 notes holds a few megabytes, not a string per path. Immutable
// once built; copies share it.
class FoundFiles {
public:
    FoundFiles() = default;

    qsizetype size() const { return d_ ? static_cast<qsizetype>(d_->entries.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    // The file's full path, as the listing named it.
    QString at(qsizetype i) const;
    // The title opening the file would give it, empty when it cannot be opened.
    QString titleAt(qsizetype i) const;
    bool isReadable(qsizetype i) const { return d_->entries[static_cast<std::size_t>(i)].readable; }
    // Whether the file is a sync tool's conflict copy of a note beside it, which the results
    // list right after that note.
    bool isConflictCopy(qsizetype i) const {
        return d_->entries[static_cast<std::size_t>(i)].conflictCopy;
    }
    // How many conflict copies follow the file `i`, which are its own.
    qsizetype copiesAfter(qsizetype i) const;
    QStringList toList() const;

    // Whether both are copies of one result: telling two results apart by their paths would
    // cost as much as showing them anew.
    bool isSameAs(const FoundFiles& other) const { return d_ == other.d_; }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;
        const_iterator(const FoundFiles* files, qsizetype at) : files_(files), at_(at) {}
        QString operator*() const { return files_->at(at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const FoundFiles* files_;
        qsizetype at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Gathers the files as a walk of `root` meets them, folder by folder. Safe on a worker
    // thread.
    class Builder {
    public:
        explicit Builder(const QString& root = {});
        ~Builder();
        // `folderPrefix`: the folder's path ending in '/', below the root (or any path, for an
        // empty root); `name`: the file's own bytes. `conflictCopy`: the file is a conflict
        // copy of a note in the same folder.
        void add(const QString& folderPrefix, QByteArrayView name, bool readable,
                 bool conflictCopy = false);
        // Ordered by their paths below the root as a person reads a listing: "Note 2" before
        // "note 10", whatever the letter case, in the user's language; a conflict copy right
        // after its note, the copies by their names.
        FoundFiles finishSorted();
        FoundFiles finish();

    private:
        struct State;
        std::unique_ptr<State> s_;
    };

private:
    // Twelve bytes: a file's name is at most 255 bytes on every system the program runs on.
    struct Entry {
        quint32 folder;
        quint32 nameOffset;
        quint16 nameLength;
        bool readable;
        bool conflictCopy;
    };
    struct Data {
        QString root;        // ending in '/', or empty
        QStringList folders; // below the root, each ending in '/'; a folder met again after a
                             // sub-folder may be listed twice
        QByteArray names;
        std::vector<Entry> entries;
    };
    QByteArrayView nameOf(const Entry& e) const;
    static QByteArrayView nameBytes(const Data& data, const Entry& e);
    // The path a file is ordered by: a conflict copy's is its note's.
    static QString groupPath(const Data& data, const Entry& e);

    std::shared_ptr<const Data> d_;
};

} // namespace kelvara
