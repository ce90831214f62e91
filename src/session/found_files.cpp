#include "found_files.h"

#include "core/conflict_copies.h"
#include "core/note.h"
#include "core/paths.h"

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>
#ifdef KELVARA_HAVE_ICU
#include <unicode/ucol.h>
#endif

namespace kelvara {

namespace {

QString titleOf(const QString& path) {
    try {
        return parseNoteFileName(noteBaseName(path)).title;
    } catch (const std::exception&) {
        return {};
    }
}

// The collator of the user's language, as QCollator makes it: letter case ignored, numbers
// compared by value, punctuation counted. The "C" locale knows no numbers: read as English.
class Collator {
public:
#ifdef KELVARA_HAVE_ICU
    Collator() {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English);
        const QByteArray name =
            locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return;
        }
        for (const auto& [attribute, value] :
             {std::pair{UCOL_NORMALIZATION_MODE, UCOL_ON}, std::pair{UCOL_STRENGTH, UCOL_SECONDARY},
              std::pair{UCOL_NUMERIC_COLLATION, UCOL_ON},
              std::pair{UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE}}) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(collator_, attribute, value, &status);
        }
    }
    ~Collator() {
        if (collator_ != nullptr)
            ucol_close(collator_);
    }
#else
    Collator() = default;
#endif
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // Appends the key of `text`, ending in a NUL, to `keys`; keys compare as C strings.
    void appendKey(const QString& text, std::vector<char>& keys) const {
        if (collator_ == nullptr) {
            const QByteArray folded = text.toCaseFolded().toUtf8();
            keys.insert(keys.end(), folded.begin(), folded.end());
            keys.push_back('\0');
            return;
        }
#ifdef KELVARA_HAVE_ICU
        const std::size_t at = keys.size();
        int32_t room = static_cast<int32_t>(text.size()) * 3 + 16;
        for (;;) {
            keys.resize(at + static_cast<std::size_t>(room));
            const int32_t size =
                ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(text.utf16()),
                                static_cast<int32_t>(text.size()),
                                reinterpret_cast<uint8_t*>(keys.data() + at), room);
            if (size <= room) {
                // The key's length counts its final NUL.
                keys.resize(at + static_cast<std::size_t>(std::max(size, 1)));
                keys.back() = '\0';
                return;
            }
            room = size;
        }
#endif
    }

private:
#ifdef KELVARA_HAVE_ICU
    UCollator* collator_ = nullptr;
#else
    void* collator_ = nullptr; // without ICU, keys are the case-folded text
#endif
};

} // namespace

QByteArrayView FoundFiles::nameBytes(const Data& data, const Entry& e) {
    return QByteArrayView(data.names.constData() + e.nameOffset, e.nameLength);
}

QString FoundFiles::groupPath(const Data& data, const Entry& e) {
    QString name = decodePath(nameBytes(data, e));
    if (e.conflictCopy) {
        if (const std::optional<ConflictCopyName> copy = parseConflictCopyName(name))
            name = copy->original;
    }
    return data.folders.at(e.folder) + name;
}

struct FoundFiles::Builder::State {
    Data data;
    QString lastPrefix; // the folder of the last file, as given
};

FoundFiles::Builder::Builder(const QString& root) : s_(std::make_unique<State>()) {
    if (!root.isEmpty())
        s_->data.root = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

FoundFiles::Builder::~Builder() = default;

void FoundFiles::Builder::add(const QString& folderPrefix, QByteArrayView name, bool readable,
                              bool conflictCopy) {
    Data& data = s_->data;
    // A walk gives a folder's files one after another: only a change of folder costs a look.
    if (data.folders.isEmpty() || folderPrefix != s_->lastPrefix) {
        s_->lastPrefix = folderPrefix;
        const qsizetype skip = folderPrefix.startsWith(data.root) ? data.root.size() : qsizetype(0);
        data.folders.append(folderPrefix.sliced(skip));
    }
    Entry entry{};
    entry.folder = static_cast<quint32>(data.folders.size() - 1);
    entry.nameOffset = static_cast<quint32>(s_->data.names.size());
    entry.nameLength = static_cast<quint16>(std::min<qsizetype>(name.size(), 0xFFFF));
    entry.readable = readable;
    entry.conflictCopy = conflictCopy;
    s_->data.names.append(name);
    s_->data.entries.push_back(entry);
}

FoundFiles FoundFiles::Builder::finish() {
    FoundFiles files;
    s_->data.entries.shrink_to_fit();
    s_->data.names.squeeze();
    if (!s_->data.entries.empty())
        files.d_ = std::make_shared<const Data>(std::move(s_->data));
    s_ = std::make_unique<State>();
    return files;
}

FoundFiles FoundFiles::Builder::finishSorted() {
    Data& data = s_->data;
    const std::size_t n = data.entries.size();
    if (n > 1) {
        // One key per file in one buffer, compared as bytes: far cheaper than collating each
        // pair anew, and no allocation of its own per file. A key takes about as many bytes as
        // its path has letters.
        const Collator collator;
        std::vector<char> keys;
        keys.reserve(static_cast<std::size_t>(data.names.size()) * 2 + n * 24);
        std::vector<quint32> keyAt(n);
        for (std::size_t i = 0; i < n; ++i) {
            keyAt[i] = static_cast<quint32>(keys.size());
            collator.appendKey(groupPath(data, data.entries[i]), keys);
        }
        std::vector<quint32> order(n);
        std::iota(order.begin(), order.end(), quint32(0));
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            if (const int c = std::strcmp(keys.data() + keyAt[a], keys.data() + keyAt[b]); c != 0)
                return c < 0;
            // Equal keys are rare (names that differ in letter case only, a note and its
            // copies): only they are told apart by their paths, so that copies stay with their
            // own note.
            const Entry& ea = data.entries[a];
            const Entry& eb = data.entries[b];
            if (const int c = groupPath(data, ea).compare(groupPath(data, eb)); c != 0)
                return c < 0;
            if (ea.conflictCopy != eb.conflictCopy)
                return eb.conflictCopy;
            return nameBytes(data, ea) < nameBytes(data, eb);
        });
        std::vector<char>().swap(keys);
        std::vector<quint32>().swap(keyAt);
        // Into their order where they are, following each cycle of the permutation.
        constexpr quint32 kPlaced = 0xFFFFFFFFu;
        for (std::size_t start = 0; start < n; ++start) {
            if (order[start] == kPlaced)
                continue;
            const Entry first = data.entries[start];
            std::size_t at = start;
            while (order[at] != start) {
                const std::size_t from = order[at];
                data.entries[at] = data.entries[from];
                order[at] = kPlaced;
                at = from;
            }
            data.entries[at] = first;
            order[at] = kPlaced;
        }
    }
    return finish();
}

QByteArrayView FoundFiles::nameOf(const Entry& e) const {
    return nameBytes(*d_, e);
}

qsizetype FoundFiles::copiesAfter(qsizetype i) const {
    qsizetype copies = 0;
    if (isConflictCopy(i))
        return 0;
    while (i + 1 + copies < size() && isConflictCopy(i + 1 + copies))
        ++copies;
    return copies;
}

QString FoundFiles::at(qsizetype i) const {
    const Entry& e = d_->entries[static_cast<std::size_t>(i)];
    return d_->root + d_->folders.at(e.folder) + decodePath(nameOf(e));
}

QString FoundFiles::titleAt(qsizetype i) const {
    return isReadable(i) ? titleOf(at(i)) : QString();
}

QStringList FoundFiles::toList() const {
    QStringList paths;
    paths.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        paths.append(at(i));
    return paths;
}

} // namespace kelvara
