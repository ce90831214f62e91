#include "compare_view.h"

#include "document/editor_controller.h"
#include "editor/editor_view.h"
#include "style/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kelvara {

namespace {

// Tall enough for a screenful of lines beside each other at the smallest window.
constexpr int kTextHeight = 260;
const QColor kChangedLine{0xFF, 0xF3, 0xC4};

// A decrypted body that is no document (written by another program) is shown as its text.
editor::EditorController* documentFor(const QString& stored, QObject* parent) {
    try {
        return editor::EditorController::fromJson(stored, parent);
    } catch (const std::exception&) {
        NoteDocument plain;
        NoteOperation line;
        line.text = stored.endsWith(QLatin1Char('\n')) ? stored : stored + QLatin1Char('\n');
        plain.operations.push_back(line);
        return new editor::EditorController(plain, parent);
    }
}

editor::EditorView* makeSide(const QString& objectName, const QString& name,
                             editor::EditorController* document, bool readOnly) {
    auto* edit = new editor::EditorView(document);
    edit->setObjectName(objectName);
    edit->setAccessibleName(name);
    edit->setReadOnly(readOnly);
    if (readOnly)
        edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    edit->setFrameShape(QFrame::StyledPanel);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setMinimumHeight(kTextHeight);
    edit->setTabChangesFocus(true);
    return edit;
}

void markLines(QTextEdit* edit, const QList<bool>& changed) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* doc = edit->document();
    for (int i = 0; i < changed.size() && i < doc->blockCount(); ++i) {
        if (!changed[i])
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(doc->findBlockByNumber(i));
        mark.format.setBackground(kChangedLine);
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    }
    edit->setExtraSelections(marks);
}

void showLine(QTextEdit* edit, int line) {
    const QTextBlock block =
        edit->document()->findBlockByNumber(std::min(line, edit->document()->blockCount() - 1));
    QTextCursor cursor(block);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
}

QWidget* column(const QString& title, QTextEdit* edit) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    return box;
}

} // namespace

CompareView::CompareView(Sides sides, Answers answers, QWidget* parent)
    : DialogCard(tr("Compare Versions"), 0.96, parent), theirsLines_(std::move(sides.theirsLines)),
      diff_(std::move(sides.diff)), answers_(std::move(answers)),
      oursDocument_(documentFor(sides.ours, this)),
      theirsDocument_(documentFor(sides.theirs, this)), oursLoaded_(oursDocument_->toJson()) {
    setObjectName(QStringLiteral("compareView"));
    setAccessibleName(tr("Compare Versions"));
    ours_ = makeSide(QStringLiteral("oursText"), sides.oursTitle, oursDocument_, false);
    theirs_ = makeSide(QStringLiteral("theirsText"), sides.theirsTitle, theirsDocument_, true);
    auto* hint = new QLabel(tr("Differing lines are marked. Alt+Down and Alt+Up move between "
                               "them. You may edit your version before you keep it."));
    hint->setWordWrap(true);
    body()->addWidget(hint);
    body()->addSpacing(8);
    auto* sidesRow = new QHBoxLayout;
    sidesRow->setSpacing(12);
    sidesRow->addWidget(column(sides.oursTitle, ours_), 1);
    sidesRow->addWidget(column(sides.theirsTitle, theirs_), 1);
    body()->addLayout(sidesRow, 1);

    QHBoxLayout* moves = addButtonRow(8);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("differenceCount"));
    moves->insertWidget(0, count_);
    QPushButton* previous = makeTextButton(QStringLiteral("previousDifferenceButton"),
                                           tr("Previous Difference"), theme::kAccent);
    QPushButton* next = makeTextButton(QStringLiteral("nextDifferenceButton"),
                                       tr("Next Difference"), theme::kAccent);
    moves->addWidget(previous);
    moves->addWidget(next);
    connect(previous, &QPushButton::clicked, this, [this] { moveToDifference(-1); });
    connect(next, &QPushButton::clicked, this, [this] { moveToDifference(1); });
    // Also from inside either side, where the arrows alone move the caret.
    ours_->installEventFilter(this);
    theirs_->installEventFilter(this);

    QHBoxLayout* keep = addButtonRow(8);
    QPushButton* cancel =
        makeTextButton(QStringLiteral("cancelButton"), tr("Cancel"), theme::kGrey700);
    QPushButton* keepTheirs =
        makeTextButton(QStringLiteral("keepTheirsButton"), sides.keepTheirs, theme::kAccent, true);
    keepTheirs->setAccessibleName(tr("%1, the version on the right").arg(sides.keepTheirs));
    QPushButton* keepOurs = makeFilledButton(QStringLiteral("keepOursButton"), sides.keepOurs);
    keepOurs->setAccessibleName(tr("%1, the version on the left").arg(sides.keepOurs));
    // Either answer gives something up: Enter chooses neither.
    setEnterButton(nullptr);
    keep->addWidget(cancel);
    keep->addWidget(keepTheirs);
    keep->addWidget(keepOurs);
    keepOurs_ = keepOurs;
    keepOursLabel_ = sides.keepOurs;
    keepOursEditedLabel_ = sides.keepOursEdited;
    connect(cancel, &QPushButton::clicked, this, [this] { closeRequested(); });
    connect(keepTheirs, &QPushButton::clicked, this, [this] { finish(answers_.keepTheirs); });
    connect(keepOurs, &QPushButton::clicked, this, [this] {
        const QByteArray now = oursDocument_->toJson();
        std::optional<QByteArray> edited;
        if (now != oursLoaded_)
            edited = now;
        auto onKeep = answers_.keepOurs;
        finish([onKeep, edited] {
            if (onKeep)
                onKeep(edited);
        });
    });

    rediffTimer_.setSingleShot(true);
    rediffTimer_.setInterval(250);
    connect(&rediffTimer_, &QTimer::timeout, this, &CompareView::rediff);
    connect(ours_, &QTextEdit::textChanged, &rediffTimer_, qOverload<>(&QTimer::start));
    remark();
    setFocusProxy(ours_);
}

QTextEdit* CompareView::oursText() const {
    return ours_;
}

QTextEdit* CompareView::theirsText() const {
    return theirs_;
}

void CompareView::remark() {
    markLines(ours_, diff_.oursChanged);
    markLines(theirs_, diff_.theirsChanged);
    updateCounts();
}

void CompareView::rediff() {
    diff_ = diffLines(ours_->toPlainText().split(QLatin1Char('\n')), theirsLines_);
    current_ = std::min(current_, differenceCount() - 1);
    remark();
    // The button says what keeping the left side now does.
    if (!keepOursEditedLabel_.isEmpty()) {
        const QString label =
            oursDocument_->toJson() != oursLoaded_ ? keepOursEditedLabel_ : keepOursLabel_;
        keepOurs_->setText(label);
        keepOurs_->setAccessibleName(tr("%1, the version on the left").arg(label));
    }
}

void CompareView::updateCounts() {
    const int n = differenceCount();
    count_->setText(n == 0   ? tr("The two versions are the same")
                    : n == 1 ? tr("1 difference")
                             : tr("%1 differences").arg(n));
    ours_->setAccessibleDescription(count_->text());
    theirs_->setAccessibleDescription(count_->text());
}

void CompareView::moveToDifference(int step) {
    const int n = differenceCount();
    if (n == 0)
        return;
    current_ = current_ < 0 ? (step > 0 ? 0 : n - 1) : (current_ + step + n) % n;
    const LineDiff::Hunk& hunk = diff_.hunks[current_];
    showLine(ours_, hunk.ours);
    showLine(theirs_, hunk.theirs);
    count_->setText(tr("Difference %1 of %2").arg(current_ + 1).arg(n));
}

bool CompareView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::AltModifier &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            if (event->type() == QEvent::KeyPress)
                moveToDifference(key->key() == Qt::Key_Down ? 1 : -1);
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return DialogCard::eventFilter(watched, event);
}

void CompareView::closeRequested() {
    finish(answers_.cancel);
}

} // namespace kelvara
