#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QThreadPool;

namespace kelvara::spelling {

// The user's spelling choices and the dictionary they select: whether checking is on, the
// language, the personal word list and the words ignored for this session. The choices are
// kept with QSettings in the desktop's place for per-user settings; the personal words in a
// file beside them that only the user can read. The dictionary itself is large and slow to read:
// it is read on a worker when first needed, and nothing is marked until it is there.
class SpellService : public QObject {
    Q_OBJECT

public:
    // The one service of the program, created on first use.
    static SpellService& instance();
    // Where dictionaries (NAME.aff with NAME.dic) are looked for; tests point it elsewhere.
    static void setDictionaryFolders(const QStringList& folders);
    static QStringList dictionaryFolders();
    // The workers that read dictionaries. The program's end does not wait for a read beyond a
    // moment, as for the other reads: it only builds what the program no longer needs.
    static QThreadPool& readers();
    // Called on the worker as it starts reading a dictionary (tests: which thread, and holding
    // a read back).
    static void setReadHook(std::function<void(const QString& language)> hook);

    ~SpellService() override;

    // Installed dictionaries by name ("en_US"), sorted.
    QStringList languages() const;
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    // On and with a dictionary loaded.
    bool isActive() const { return enabled_ && dictionary_ != nullptr; }
    // A dictionary is being read; changed() follows when it is ready.
    bool isLoading() const { return state_ == State::Loading; }
    // Starts reading the chosen dictionary unless it is read, being read or known missing;
    // for a body shown with checking on.
    void prepare();
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Whether a word (already found worth checking) is spelled right; answers are cached.
    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int most = 5);
    void addToPersonal(const QString& word);
    void ignore(const QString& word);
    QStringList personalWords() const { return personal_.values(); }

    // Drops the loaded state and reads the settings again (tests, after changing folders); the
    // dictionary is read again when next needed.
    void reload();

signals:
    // Anything that changes which words are marked.
    void changed();

private:
    struct Dictionary;
    enum class State { None, Loading, Ready, Missing };

    SpellService();
    void load();
    void startReading();
    void forget();
    static std::shared_ptr<Dictionary> read(const QStringList& folders, const QString& language);
    void dropDictionary();
    void savePersonal() const;
    static QString personalPath();

    bool enabled_ = true;
    QString language_;
    State state_ = State::None;
    int read_ = 0; // the newest read asked for; an older one that ends is dropped
    std::shared_ptr<Dictionary> dictionary_;
    QSet<QString> personal_;
    QSet<QString> ignored_;
    QHash<QString, bool> answers_;
};

} // namespace kelvara::spelling
