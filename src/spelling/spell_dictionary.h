#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

namespace kelvara::spelling {

// The user's spelling choices and the dictionary they select: whether checking is on, the
// language, the personal word list and the words ignored for this session. The choices are
// kept with QSettings in the desktop's place for per-user settings; the personal words in a
// file beside them that only the user can read.
class SpellService : public QObject {
    Q_OBJECT

public:
    // The one service of the program, created on first use.
    static SpellService& instance();
    // Where dictionaries (NAME.aff with NAME.dic) are looked for; tests point it elsewhere.
    static void setDictionaryFolders(const QStringList& folders);
    static QStringList dictionaryFolders();

    ~SpellService() override;

    // Installed dictionaries by name ("en_US"), sorted.
    QStringList languages() const;
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    // On and with a dictionary loaded.
    bool isActive() const { return enabled_ && dictionary_ != nullptr; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Whether a word (already found worth checking) is spelled right; answers are cached.
    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int most = 5);
    void addToPersonal(const QString& word);
    void ignore(const QString& word);
    QStringList personalWords() const { return personal_.values(); }

    // Drops the loaded state and reads the settings again (tests, after changing folders).
    void reload();

signals:
    // Anything that changes which words are marked.
    void changed();

private:
    SpellService();
    void load();
    bool loadDictionary(const QString& language);
    void savePersonal() const;
    static QString personalPath();

    bool enabled_ = true;
    QString language_;
    std::unique_ptr<Hunspell> dictionary_;
    std::unique_ptr<QStringEncoder> encoder_;
    std::unique_ptr<QStringDecoder> decoder_;
    QSet<QString> personal_;
    QSet<QString> ignored_;
    QHash<QString, bool> answers_;
};

} // namespace kelvara::spelling
