// Export and print: every format written from a note that uses every attribute and read back
// with the tools a reader of that format would use, and the flow that asks, picks and writes.

#include "common/sandbox.h"
#include "common/widget_test_main.h"
#include "core/fault_injection.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/overlay_layer.h"
#include "editor/editor_controller.h"
#include "export/export_flow.h"
#include "export/note_export.h"

#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QXmlStreamReader>
#include <memory>
#include <sys/stat.h>

using namespace kelvara;
using namespace kelvara::exporting;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What content.xml of an OpenDocument file says about each piece of text.
struct OdtReading {
    QMap<QString, QMap<QString, QString>> styles; // style name -> property -> value
    QMap<QString, QMap<QString, QString>> spans;  // span text -> its style's properties
    QMap<QString, QString> links;                 // link text -> target
    QStringList paragraphs;                       // in order
    QMap<QString, QString> paragraphStyle;        // paragraph text -> style name
    QMap<QString, QString> listStyleOf;           // paragraph text -> its list's style name
    QMap<QString, QString> listKinds;             // list style name -> "number" or "bullet"
    int images = 0;
    int imagesBeforeLastParagraph = -1;
};

OdtReading readOdt(const QByteArray& xml) {
    OdtReading reading;
    QXmlStreamReader reader(xml);
    QString style;
    QString listStyleName;
    QStringList openLists;
    QString paragraph;
    QString paragraphStyle;
    QString spanStyle;
    QString linkTarget;
    QString spanText;
    bool inParagraph = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.qualifiedName().toString();
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (name == QLatin1String("style:style"))
                style = attributes.value(QLatin1String("style:name")).toString();
            else if (name == QLatin1String("text:list-style"))
                listStyleName = attributes.value(QLatin1String("style:name")).toString();
            else if (name == QLatin1String("text:list-level-style-number"))
                reading.listKinds[listStyleName] = QStringLiteral("number");
            else if (name == QLatin1String("text:list-level-style-bullet"))
                reading.listKinds[listStyleName] = QStringLiteral("bullet");
            else if (name == QLatin1String("style:text-properties") ||
                     name == QLatin1String("style:paragraph-properties")) {
                for (const QXmlStreamAttribute& a : attributes)
                    reading.styles[style][a.qualifiedName().toString()] = a.value().toString();
            } else if (name == QLatin1String("text:list")) {
                const QString listStyle =
                    attributes.value(QLatin1String("text:style-name")).toString();
                openLists << (listStyle.isEmpty() && !openLists.isEmpty() ? openLists.back()
                                                                          : listStyle);
            } else if (name == QLatin1String("text:p")) {
                inParagraph = true;
                paragraph.clear();
                paragraphStyle = attributes.value(QLatin1String("text:style-name")).toString();
            } else if (name == QLatin1String("text:span")) {
                spanStyle = attributes.value(QLatin1String("text:style-name")).toString();
                spanText.clear();
            } else if (name == QLatin1String("text:a")) {
                linkTarget = attributes.value(QLatin1String("xlink:href")).toString();
            } else if (name == QLatin1String("draw:image")) {
                ++reading.images;
            }
        } else if (reader.isCharacters() && inParagraph) {
            paragraph += reader.text();
            spanText += reader.text();
        } else if (reader.isEndElement()) {
            if (name == QLatin1String("text:span")) {
                reading.spans[spanText] = reading.styles.value(spanStyle);
                if (!linkTarget.isEmpty())
                    reading.links[spanText] = linkTarget;
            } else if (name == QLatin1String("text:a")) {
                linkTarget.clear();
            } else if (name == QLatin1String("text:list")) {
                openLists.removeLast();
            } else if (name == QLatin1String("text:p")) {
                inParagraph = false;
                reading.paragraphs << paragraph;
                reading.paragraphStyle[paragraph] = paragraphStyle;
                if (!openLists.isEmpty())
                    reading.listStyleOf[paragraph] = openLists.back();
                if (paragraph == QLatin1String("After the rule."))
                    reading.imagesBeforeLastParagraph = reading.images;
            }
        }
    }
    return reading;
}

QTextBlock blockWithText(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

QTextCharFormat formatOfText(const QTextDocument& document, const QString& text) {
    const QTextBlock block = blockWithText(document, text);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(text))
            return it.fragment().charFormat();
    }
    return {};
}

} // namespace

class TestNoteExport : public QObject {
    Q_OBJECT

    std::unique_ptr<editor::EditorController> note_;
    QStringList pdfLines_; // the exported PDF's text, line by line, as pdftotext reads it

    QByteArray bytesOf(ExportFormat format) const {
        return exportBytes(*note_->document(), QStringLiteral("Every format"), format);
    }

    // Writes the format into a sandbox file and returns its path.
    QString fileOf(const test::Sandbox& sandbox, ExportFormat format) const {
        const QString path =
            sandbox.documents() + QStringLiteral("/note.") + formatInfo(format).extension;
        writeExport(path, bytesOf(format));
        return path;
    }

private slots:
    void initTestCase() {
        QFile fixture(QStringLiteral(KELVARA_EXPORT_FIXTURE));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        note_.reset(editor::EditorController::fromJson(QString::fromUtf8(fixture.readAll())));
        QVERIFY(note_);
        test::Sandbox sandbox;
        const QString path = fileOf(sandbox, ExportFormat::Pdf);
        QVERIFY(test::Sandbox::readFile(path).startsWith("%PDF-"));
        for (const QString& l :
             run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(QLatin1Char('\n')))
            pdfLines_ << l.simplified();
    }

    // --- what each format holds ---

    void markdownHoldsTheNote() {
        const QString expected = QString::fromUtf8(
            "# Kelvara editor\n\n## Heading 2\n\n### Heading 3\n\n#### Heading 4\n\n"
            "##### Heading 5\n\n###### Heading 6\n\n"
            "**Bold**, *italic*, <u>underline</u>, ~~strikethrough~~, `inline code`, "
            "[a link](https://kelvara.example), <span style=\"color: #3f51b5\">indigo text</span>"
            " and <span style=\"background-color: #ffc107\">amber background</span> and an "
            "inline embed \\[image\\].\n\n"
            "1. Numbered item\n2. Second item\n    1. Nested item\n3. Third item\n"
            "* Bullet item\n    * Nested bullet\n- [x] Ticked item\n- [ ] Open item\n\n"
            "```\nint main() {\n    return 0;\n}\n```\n\n"
            "> A quotation that spans the width of the editor and wraps onto a second line of "
            "the quote block.\n\n"
            "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, right to left\n\n"
            "Centred line\n\nRight-aligned line\n\n"
            "Justified text stretches every line but the last to both edges of the editor, so "
            "this sentence goes on long enough to wrap.\n\n"
            "Indent 1\n\nIndent 3\n\nIndent 8\n\n---\n\nAfter the rule.\n");
        QCOMPARE(QString::fromUtf8(bytesOf(ExportFormat::Markdown)), expected);
    }

    void markdownKeepsAwkwardText_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("markdown");
        QTest::newRow("markup characters are text") << R"([{"insert":"2 * 3 = [6] #1_x\n"}])"
                                                    << "2 \\* 3 = \\[6\\] \\#1\\_x\n";
        QTest::newRow("a line that looks like a list item")
            << R"([{"insert":"1. not a list\n- nor this\n"}])"
            << "1\\. not a list\n\n\\- nor this\n";
        QTest::newRow("blanks stay outside the emphasis")
            << R"([{"insert":" bold ","attributes":{"b":true}},{"insert":"end\n"}])"
            << " **bold** end\n";
        QTest::newRow("backticks inside code")
            << R"([{"insert":"a`b","attributes":{"c":true}},{"insert":"\n"}])"
            << "``a`b``\n";
        QTest::newRow("a fence longer than the code's backticks")
            << R"([{"insert":"```"},{"insert":"\n","attributes":{"block":"code"}}])"
            << "````\n```\n````\n";
        QTest::newRow("quote lines stay one quote")
            << R"([{"insert":"one"},{"insert":"\n","attributes":{"block":"quote"}},{"insert":"two"},{"insert":"\n","attributes":{"block":"quote"}}])"
            << "> one\n>\n> two\n";
        QTest::newRow("a link target with blanks")
            << R"([{"insert":"x","attributes":{"a":"my file.txt"}},{"insert":"\n"}])"
            << "[x](<my file.txt>)\n";
        QTest::newRow("a deeper numbered line does not restart the count")
            << R"([{"insert":"a"},{"insert":"\n","attributes":{"block":"ol"}},{"insert":"b"},{"insert":"\n","attributes":{"block":"ol","indent":1}},{"insert":"c"},{"insert":"\n","attributes":{"block":"ol"}},{"insert":"p\nd"},{"insert":"\n","attributes":{"block":"ol"}}])"
            << "1. a\n    1. b\n2. c\n\np\n\n1. d\n";
    }
    void markdownKeepsAwkwardText() {
        QFETCH(QString, json);
        QFETCH(QString, markdown);
        std::unique_ptr<editor::EditorController> note(editor::EditorController::fromJson(json));
        QCOMPARE(
            QString::fromUtf8(exportBytes(*note->document(), QString(), ExportFormat::Markdown)),
            markdown);
    }

    void plainTextShowsMarkers() {
        const QString text = QString::fromUtf8(bytesOf(ExportFormat::PlainText));
        const QStringList lines = text.split(QLatin1Char('\n'));
        const QStringList expected = {
            QStringLiteral("Kelvara editor"),
            QStringLiteral("1. Numbered item"),
            QStringLiteral("2. Second item"),
            QStringLiteral("    1. Nested item"),
            QStringLiteral("3. Third item"),
            QStringLiteral("\u2022 Bullet item"),
            QStringLiteral("    \u25E6 Nested bullet"),
            QStringLiteral("\u2611 Ticked item"),
            QStringLiteral("\u2610 Open item"),
            QStringLiteral("int main() {"),
            QStringLiteral("    return 0;"),
            QStringLiteral("> A quotation that spans the width of the editor and wraps onto a "
                           "second line of the quote block."),
            QStringLiteral("    Indent 1"),
            QStringLiteral("            Indent 3"),
            QString(40, QChar(0x2500)),
            QStringLiteral("After the rule."),
        };
        qsizetype at = 0;
        for (const QString& line : expected) {
            const qsizetype found = lines.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: ") + line));
            at = found + 1;
        }
        QVERIFY(text.endsWith(QStringLiteral("After the rule.\n")));
    }

    void pdfText_data() {
        QTest::addColumn<QString>("line");
        // In document order, as pdftotext reads them off the page.
        for (const char* line :
             {"Kelvara editor", "Heading 6", "1. Numbered item", "2. Second item", "1. Nested item",
              "3. Third item", "Bullet item", "\u2611 Ticked item", "\u2610 Open item",
              "int main() {", "return 0;", "Centred line", "Right-aligned line", "Indent 8",
              "After the rule."})
            QTest::newRow(line) << QString::fromUtf8(line);
    }
    void pdfText() {
        QFETCH(QString, line);
        QVERIFY2(pdfLines_.contains(line), qPrintable(pdfLines_.join(QLatin1Char('|'))));
    }

    void pdfShowsFormattingAndClickableLinks() {
        test::Sandbox sandbox;
        const QString path = fileOf(sandbox, ExportFormat::Pdf);
        const QString urls = run(QStringLiteral("pdfinfo"), {QStringLiteral("-url"), path});
        QVERIFY2(urls.contains(QStringLiteral("https://kelvara.example")), qPrintable(urls));
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY2(fonts.contains(QStringLiteral("Bold")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("Oblique")) ||
                     fonts.contains(QStringLiteral("Italic")),
                 qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("Mono")), qPrintable(fonts));
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Every format"))),
                 qPrintable(info));
    }

    void html_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("check");
        QTest::newRow("heading 1") << "Kelvara editor"
                                   << "h1";
        QTest::newRow("heading 6") << "Heading 6"
                                   << "h6";
        QTest::newRow("bold") << "Bold"
                              << "bold";
        QTest::newRow("italic") << "italic"
                                << "italic";
        QTest::newRow("underline") << "underline"
                                   << "underline";
        QTest::newRow("strikethrough") << "strikethrough"
                                       << "strike";
        QTest::newRow("inline code") << "inline code"
                                     << "mono";
        QTest::newRow("link") << "a link"
                              << "href:https://kelvara.example";
        QTest::newRow("text colour") << "indigo text"
                                     << "fg:#3f51b5";
        QTest::newRow("background") << "amber background"
                                    << "bg:#ffc107";
        QTest::newRow("numbered") << "Second item"
                                  << "list:decimal:2";
        QTest::newRow("nested numbered") << "Nested item"
                                         << "list:decimal:1";
        QTest::newRow("bullet") << "Bullet item"
                                << "list:disc:1";
        QTest::newRow("ticked") << "Ticked item"
                                << "checked";
        QTest::newRow("open") << "Open item"
                              << "unchecked";
        QTest::newRow("code block") << "int main() {"
                                    << "pre";
        QTest::newRow("centred") << "Centred line"
                                 << "align:center";
        QTest::newRow("right to left") << "right to left"
                                       << "rtl";
        QTest::newRow("indent") << "Indent 3"
                                << "indent:3";
    }
    void html() {
        QFETCH(QString, text);
        QFETCH(QString, check);
        const QString html = QString::fromUtf8(bytesOf(ExportFormat::Html));
        QTextDocument parsed;
        parsed.setHtml(html);
        const QTextBlock block = blockWithText(parsed, text);
        QVERIFY2(block.isValid(), qPrintable(text));
        const QTextCharFormat format = formatOfText(parsed, text);
        const QStringList parts = check.split(QLatin1Char(':'));
        const QString kind = parts.front();
        if (kind.startsWith(QLatin1Char('h')) && kind.size() == 2)
            QCOMPARE(block.blockFormat().headingLevel(), kind.mid(1).toInt());
        else if (kind == QLatin1String("bold"))
            QCOMPARE(format.fontWeight(), int(QFont::Bold));
        else if (kind == QLatin1String("italic"))
            QVERIFY(format.fontItalic());
        else if (kind == QLatin1String("underline"))
            QVERIFY(format.fontUnderline());
        else if (kind == QLatin1String("strike"))
            QVERIFY(format.fontStrikeOut());
        else if (kind == QLatin1String("mono"))
            QVERIFY(format.fontFamilies()
                        .toStringList()
                        .join(QLatin1Char(','))
                        .contains(QStringLiteral("Mono")));
        else if (kind == QLatin1String("href"))
            QCOMPARE(format.anchorHref(), check.mid(5));
        else if (kind == QLatin1String("fg"))
            QCOMPARE(format.foreground().color().name(), parts[1]);
        else if (kind == QLatin1String("bg"))
            QCOMPARE(format.background().color().name(), parts[1]);
        else if (kind == QLatin1String("list")) {
            QVERIFY(block.textList());
            const auto style = block.textList()->format().style();
            QCOMPARE(style, parts[1] == QLatin1String("decimal") ? QTextListFormat::ListDecimal
                                                                 : QTextListFormat::ListDisc);
            QCOMPARE(block.textList()->itemNumber(block) + 1, parts[2].toInt());
        } else if (kind == QLatin1String("checked"))
            QCOMPARE(block.blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
        else if (kind == QLatin1String("unchecked"))
            QCOMPARE(block.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
        else if (kind == QLatin1String("pre"))
            QVERIFY(html.contains(
                QRegularExpression(QStringLiteral("<pre[^>]*><span[^>]*Mono[^>]*>") +
                                   QRegularExpression::escape(text.toHtmlEscaped()))));
        else if (kind == QLatin1String("align"))
            QVERIFY(block.blockFormat().alignment() & Qt::AlignHCenter);
        else if (kind == QLatin1String("rtl"))
            QCOMPARE(block.blockFormat().layoutDirection(), Qt::RightToLeft);
        else if (kind == QLatin1String("indent"))
            QCOMPARE(block.blockFormat().indent(), parts[1].toInt());
        else
            QFAIL("unknown check");
    }

    void htmlShowsTicksAndRules() {
        const QString html = QString::fromUtf8(bytesOf(ExportFormat::Html));
        // The marker a browser draws for each kind of checklist item.
        QVERIFY(html.contains(QStringLiteral("li.checked::marker { content: \"\\2611\"; }")));
        QVERIFY(html.contains(QStringLiteral("li.unchecked::marker { content: \"\\2610\"; }")));
        QVERIFY(html.contains(QStringLiteral("<a href=\"https://kelvara.example\">")));
        QCOMPARE(html.count(QStringLiteral("<hr")), 1);
        QVERIFY(html.contains(QStringLiteral("<title>Every format</title>")));
        // Every list item carries one style attribute: a second one makes browsers drop both.
        static const QRegularExpression twice(QStringLiteral("<li[^>]*style=[^>]*style="));
        QVERIFY(!html.contains(twice));
    }

    void odt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::newRow("bold") << "Bold"
                              << "fo:font-weight"
                              << "bold";
        QTest::newRow("italic") << "italic"
                                << "fo:font-style"
                                << "italic";
        QTest::newRow("underline") << "underline"
                                   << "style:text-underline-style"
                                   << "solid";
        QTest::newRow("strikethrough") << "strikethrough"
                                       << "style:text-line-through-type"
                                       << "single";
        QTest::newRow("inline code") << "inline code"
                                     << "fo:font-family"
                                     << "DejaVu Sans Mono";
        QTest::newRow("text colour") << "indigo text"
                                     << "fo:color"
                                     << "#3f51b5";
        QTest::newRow("background") << "amber background"
                                    << "fo:background-color"
                                    << "#ffc107";
        QTest::newRow("heading size") << "Kelvara editor"
                                      << "fo:font-size"
                                      << "21pt";
        QTest::newRow("code block") << "int main() {"
                                    << "fo:font-family"
                                    << "DejaVu Sans Mono";
    }
    void odt() {
        QFETCH(QString, text);
        QFETCH(QString, property);
        QFETCH(QString, value);
        test::Sandbox sandbox;
        const QString path = fileOf(sandbox, ExportFormat::OpenDocument);
        const OdtReading odt = readOdt(run(QStringLiteral("unzip"), {QStringLiteral("-p"), path,
                                                                     QStringLiteral("content.xml")})
                                           .toUtf8());
        QVERIFY2(odt.spans.contains(text), qPrintable(odt.spans.keys().join(QLatin1Char('|'))));
        QCOMPARE(odt.spans.value(text).value(property), value);
    }

    void odtShowsStructure() {
        test::Sandbox sandbox;
        const QString path = fileOf(sandbox, ExportFormat::OpenDocument);
        QCOMPARE(
            run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("mimetype")}),
            QStringLiteral("application/vnd.oasis.opendocument.text"));
        const OdtReading odt = readOdt(run(QStringLiteral("unzip"), {QStringLiteral("-p"), path,
                                                                     QStringLiteral("content.xml")})
                                           .toUtf8());
        QCOMPARE(odt.links.value(QStringLiteral("a link")),
                 QStringLiteral("https://kelvara.example"));
        QVERIFY(odt.paragraphs.contains(QStringLiteral("\u2611 Ticked item")));
        QVERIFY(odt.paragraphs.contains(QStringLiteral("\u2610 Open item")));
        QCOMPARE(odt.listKinds.value(odt.listStyleOf.value(QStringLiteral("Second item"))),
                 QStringLiteral("number"));
        QCOMPARE(odt.listKinds.value(odt.listStyleOf.value(QStringLiteral("Bullet item"))),
                 QStringLiteral("bullet"));
        QVERIFY(odt.listStyleOf.value(QStringLiteral("Nested item")) !=
                odt.listStyleOf.value(QStringLiteral("Second item")));
        QCOMPARE(odt.styles.value(odt.paragraphStyle.value(QStringLiteral("Centred line")))
                     .value(QStringLiteral("fo:text-align")),
                 QStringLiteral("center"));
        // The rule is a picture on a line of its own before the last line.
        QCOMPARE(odt.images, 1);
        QCOMPARE(odt.imagesBeforeLastParagraph, 1);
    }

    void printingLaysOutThePages() {
        test::Sandbox sandbox;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = sandbox.documents() + QStringLiteral("/printed.pdf");
        printer.setOutputFileName(path);
        exporting::printNote(*note_->document(), QStringLiteral("Every format"), &printer);
        const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("\u2611 Ticked item")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("2. Second item")));
    }

    // --- the flow ---

    void exportAsksFirstAndCancelWritesNothing() {
        test::Sandbox sandbox;
        QWidget window;
        window.resize(900, 600);
        OverlayLayer* overlay = OverlayLayer::install(&window);
        window.show();
        ExportFlow flow(overlay, &window);
        int dialogsOpened = 0;
        ExportFlow::setSaveDialog(
            [&](QWidget*, const QString&, const QStringList&,
                std::function<void(std::optional<SaveChoice>)>) { ++dialogsOpened; });
        flow.exportNote(note_.get(), QStringLiteral("Plan"), std::nullopt);
        auto* card = qobject_cast<ConfirmationDialog*>(overlay->topDialog());
        QVERIFY(card);
        bool warned = false;
        for (QLabel* label : card->findChildren<QLabel*>())
            warned = warned || label->text() == QString::fromUtf8(ExportFlow::kWarning);
        QVERIFY(warned);
        QCOMPARE(card->confirmButton()->text(), QStringLiteral("Export"));
        QCOMPARE(card->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialogsOpened, 0);
        card->cancelButton()->click();
        QTRY_VERIFY(!overlay->hasDialog());
        QCOMPARE(dialogsOpened, 0);
        QVERIFY(QDir(sandbox.documents()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ExportFlow::setSaveDialog({});
    }

    void exportWritesTheChosenType_data() {
        QTest::addColumn<QString>("answer"); // file name typed in the dialog
        QTest::addColumn<int>("filter");     // index of the chosen file type
        QTest::addColumn<QString>("writtenName");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("pdf") << "Plan.pdf" << 0 << "Plan.pdf" << QByteArray("%PDF-");
        QTest::newRow("html") << "Plan.html" << 1 << "Plan.html" << QByteArray("<!DOCTYPE HTML");
        QTest::newRow("markdown") << "Plan.md" << 2 << "Plan.md" << QByteArray("# Kelvara editor");
        QTest::newRow("odt") << "Plan.odt" << 3 << "Plan.odt" << QByteArray("PK");
        QTest::newRow("text") << "Plan.txt" << 4 << "Plan.txt" << QByteArray("Kelvara editor\n");
        QTest::newRow("type adds its extension")
            << "Plan" << 2 << "Plan.md" << QByteArray("# Kelvara editor");
        QTest::newRow("a known extension wins")
            << "Plan.txt" << 0 << "Plan.txt" << QByteArray("Kelvara editor\n");
    }
    void exportWritesTheChosenType() {
        QFETCH(QString, answer);
        QFETCH(int, filter);
        QFETCH(QString, writtenName);
        QFETCH(QByteArray, start);
        test::Sandbox sandbox;
        const QString storage = sandbox.mkdir(QStringLiteral("store"));
        QWidget window;
        window.resize(900, 600);
        OverlayLayer* overlay = OverlayLayer::install(&window);
        window.show();
        ExportFlow flow(overlay, &window);
        QSignalSpy exported(&flow, &ExportFlow::exported);
        QString proposed;
        QStringList filters;
        const QString target = sandbox.documents() + QLatin1Char('/') + answer;
        ExportFlow::setSaveDialog([&](QWidget*, const QString& path, const QStringList& names,
                                      std::function<void(std::optional<SaveChoice>)> done) {
            proposed = path;
            filters = names;
            done(SaveChoice{target, names.value(filter)});
        });
        const mode_t previousMask = ::umask(027);
        flow.exportNote(note_.get(), QStringLiteral("Plan"), storage);
        auto* card = qobject_cast<ConfirmationDialog*>(overlay->topDialog());
        QVERIFY(card);
        card->confirmButton()->click();
        ::umask(previousMask);
        QCOMPARE(exported.count(), 1);
        QCOMPARE(proposed, sandbox.documents() + QStringLiteral("/Plan.pdf"));
        QCOMPARE(filters.size(), 5);
        const QString written = sandbox.documents() + QLatin1Char('/') + writtenName;
        QCOMPARE(exported.front().front().toString(), written);
        QVERIFY(test::Sandbox::readFile(written).startsWith(start));
        // An ordinary document: what the user's umask allows, not the notes' owner-only mode.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(written).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        QCOMPARE(QDir(sandbox.documents()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        ExportFlow::setSaveDialog({});
    }

    void proposedPathStaysOutOfTheStore_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("store"); // relative to the sandbox home; empty: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("documents") << "Plan"
                                   << "Documents/kelvara/notes"
                                   << "Documents/Plan.pdf";
        QTest::newRow("no store yet") << "Plan"
                                      << ""
                                      << "Documents/Plan.pdf";
        QTest::newRow("documents is the store") << "Plan"
                                                << "Documents"
                                                << "Plan.pdf";
        QTest::newRow("blank title") << "  "
                                     << ""
                                     << "Documents/Untitled.pdf";
        QTest::newRow("unsafe characters") << "a/b:c"
                                           << ""
                                           << "Documents/a_b_c.pdf";
    }
    void proposedPathStaysOutOfTheStore() {
        QFETCH(QString, title);
        QFETCH(QString, store);
        QFETCH(QString, expected);
        test::Sandbox sandbox;
        const std::optional<QString> storage =
            store.isEmpty() ? std::nullopt
                            : std::optional<QString>(sandbox.home() + QLatin1Char('/') + store);
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                 sandbox.documents());
        QCOMPARE(proposedExportPath(ExportFlow::proposedFolder(storage), title, ExportFormat::Pdf),
                 sandbox.home() + QLatin1Char('/') + expected);
    }

    void failedWriteLeavesNoPartialFile_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("over an earlier export") << true;
    }
    void failedWriteLeavesNoPartialFile() {
        QFETCH(bool, existing);
        test::Sandbox sandbox;
        test::LogCapture log;
        const QString target = sandbox.documents() + QStringLiteral("/Plan.pdf");
        if (existing)
            test::Sandbox::writeFile(target, "earlier export");
        QWidget window;
        window.resize(900, 600);
        OverlayLayer* overlay = OverlayLayer::install(&window);
        window.show();
        ExportFlow flow(overlay, &window);
        QSignalSpy exported(&flow, &ExportFlow::exported);
        ExportFlow::setSaveDialog([&](QWidget*, const QString&, const QStringList& names,
                                      std::function<void(std::optional<SaveChoice>)> done) {
            done(SaveChoice{target, names.front()});
        });
        {
            test::InjectedFault fault(test::FaultyCall::Fsync, ENOSPC);
            flow.exportNote(note_.get(), QStringLiteral("Plan"), std::nullopt);
            auto* card = qobject_cast<ConfirmationDialog*>(overlay->topDialog());
            QVERIFY(card);
            card->confirmButton()->click();
            QCOMPARE(fault.hits(), 1);
        }
        QCOMPARE(exported.count(), 0);
        QVERIFY(log.anyStartsWith(QStringLiteral("Error exporting note: ")));
        const QStringList left = QDir(sandbox.documents()).entryList(QDir::Files | QDir::Hidden);
        if (existing) {
            QCOMPARE(left, QStringList{QStringLiteral("Plan.pdf")});
            QCOMPARE(test::Sandbox::readFile(target), QByteArray("earlier export"));
        } else {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        }
        ExportFlow::setSaveDialog({});
    }

    void printGoesThroughThePrintDialog_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("print") << true;
        QTest::newRow("cancel") << false;
    }
    void printGoesThroughThePrintDialog() {
        QFETCH(bool, accepted);
        test::Sandbox sandbox;
        QWidget window;
        ExportFlow flow(nullptr, &window);
        const QString path = sandbox.documents() + QStringLiteral("/printed.pdf");
        ExportFlow::setPrintDialog(
            [&](QWidget*, QPrinter* printer, std::function<void(bool)> done) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(path);
                done(accepted);
            });
        flow.printNote(note_.get(), QStringLiteral("Plan"));
        QCOMPARE(QFile::exists(path), accepted);
        if (accepted)
            QVERIFY(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                        .contains(QStringLiteral("Kelvara editor")));
        ExportFlow::setPrintDialog({});
    }
};

KELVARA_WIDGET_TEST_MAIN(TestNoteExport)
#include "test_note_export.moc"
