#include "platform/richtext/rtf_reader.h"

#include "platform/richtext/font_substitution.h"
#include "platform/text/text_codec.h"
#include "platform/text/vb.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <vector>

namespace richtext {
namespace {

enum class Destination { Text, FontTable, ColorTable, Skip };

struct GroupState {
    Destination dest = Destination::Text;
    // Character properties.
    int font = -1;          // -1: the default font (\deff)
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;          // 0: automatic colour
    int unicodeSkip = 1;    // \uc
    // Paragraph properties.
    Qt::Alignment align = Qt::AlignLeft;
    QList<QTextOption::Tab> tabs;
};

// Deeper nesting than this is read as if flat; only a damaged or hostile
// text gets there.
constexpr int kMaxDepth = 256;

// The largest size a rich-text box takes (1638 points).
constexpr int kMaxHalfPoints = 3276;

// Tab positions come in twips; the document lays out in pixels at 96 dpi.
constexpr double kPixelsPerTwip = 1 / vb::DesignTwipsPerPixel;

class Parser {
public:
    Parser(const QString& rtf, QTextDocument& doc) : in_(rtf), cursor_(&doc) {}

    void run()
    {
        const qsizetype n = in_.size();
        while (pos_ < n && !finished_) {
            const QChar c = in_[pos_];
            if (c == u'{') {
                ++pos_;
                openGroup();
            } else if (c == u'}') {
                ++pos_;
                closeGroup();
            } else if (c == u'\\') {
                ++pos_;
                controlSequence();
            } else {
                ++pos_;
                if (c == u'\r' || c == u'\n')
                    continue;
                if (skipPending_ > 0) {
                    --skipPending_;
                    continue;
                }
                character(c);
            }
        }
        flush();
        if (!pendingBreak_)
            applyBlockFormat();
    }

private:
    GroupState& st() { return stack_.back(); }

    void openGroup()
    {
        flush();
        skipPending_ = 0;
        if (stack_.empty()) {
            stack_.push_back(GroupState{});
            return;
        }
        if (int(stack_.size()) >= kMaxDepth) {
            ++overflowDepth_;
            return;
        }
        stack_.push_back(stack_.back());
    }

    void closeGroup()
    {
        flush();
        skipPending_ = 0;
        if (overflowDepth_ > 0) {
            --overflowDepth_;
            return;
        }
        if (stack_.empty()) {
            finished_ = true;
            return;
        }
        if (st().dest == Destination::FontTable)
            commitFont();
        stack_.pop_back();
        if (stack_.empty())
            finished_ = true;
    }

    // Text outside any group (or after the document's closing brace) is not
    // part of the document.
    bool inDocument() const { return !stack_.empty(); }

    void character(QChar c)
    {
        if (!inDocument())
            return;
        switch (st().dest) {
        case Destination::Text:
            if (c.unicode() < 0x20 && c != u'\t')
                return;
            text(QString(c));
            break;
        case Destination::FontTable:
            if (c == u';')
                commitFont();
            else
                fontName_ += c;
            break;
        case Destination::ColorTable:
            if (c == u';')
                commitColor();
            break;
        case Destination::Skip:
            break;
        }
    }

    void text(const QString& s)
    {
        if (!inDocument() || st().dest != Destination::Text)
            return;
        pending_ += s;
    }

    void controlSequence()
    {
        const qsizetype n = in_.size();
        if (pos_ >= n)
            return;
        const QChar c = in_[pos_];
        if (!isAsciiLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < n && isAsciiLetter(in_[pos_]) && pos_ - start < 32)
            ++pos_;
        const QString word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (pos_ + 1 < n && in_[pos_] == u'-' && in_[pos_ + 1].isDigit()) {
            negative = true;
            ++pos_;
        }
        int digits = 0;
        while (pos_ < n && in_[pos_].unicode() >= '0' && in_[pos_].unicode() <= '9') {
            if (digits < 10)
                param = param * 10 + (in_[pos_].unicode() - '0');
            ++digits;
            ++pos_;
        }
        hasParam = digits > 0;
        if (param > 0x7FFFFFFF)
            param = 0x7FFFFFFF;
        if (negative)
            param = -param;
        if (pos_ < n && in_[pos_] == u' ')
            ++pos_;
        if (skipPending_ > 0) {
            --skipPending_;
            return;
        }
        controlWord(word, hasParam, int(param));
    }

    static bool isAsciiLetter(QChar c)
    {
        const ushort u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }

    static int hexValue(QChar c)
    {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    }

    void controlSymbol(QChar c)
    {
        if (c == u'\'') {
            int value = -1;
            if (pos_ + 1 < in_.size()) {
                const int hi = hexValue(in_[pos_]);
                const int lo = hexValue(in_[pos_ + 1]);
                if (hi >= 0 && lo >= 0) {
                    value = hi * 16 + lo;
                    pos_ += 2;
                }
            }
            if (skipPending_ > 0) {
                --skipPending_;
                return;
            }
            if (value >= 0)
                character(textcodec::FromWindows1252(QByteArray(1, char(value))).at(0));
            return;
        }
        if (c == u'*') {
            if (inDocument())
                st().dest = Destination::Skip;
            return;
        }
        if (skipPending_ > 0) {
            --skipPending_;
            return;
        }
        switch (c.unicode()) {
        case '\\': case '{': case '}':
            character(c);
            break;
        case '~':
            text(QString(QChar(0x00A0)));
            break;
        case '-':
            text(QString(QChar(0x00AD)));
            break;
        case '_':
            text(QString(QChar(0x2011)));
            break;
        case '\r': case '\n':
            controlWord(QStringLiteral("par"), false, 0);
            break;
        default:
            break; // \| \: and the rest: nothing to show
        }
    }

    void controlWord(const QString& w, bool hasParam, int param)
    {
        if (!inDocument())
            return;
        GroupState& s = st();
        const bool on = !hasParam || param != 0;

        // Destinations.
        if (w == u"fonttbl") {
            flush();
            s.dest = Destination::FontTable;
            fontName_.clear();
            return;
        }
        if (w == u"colortbl") {
            flush();
            s.dest = Destination::ColorTable;
            colorRed_ = colorGreen_ = colorBlue_ = 0;
            colorSet_ = false;
            colors_.clear();
            return;
        }
        static const QStringList skipped = {
            QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("header"), QStringLiteral("footer"),
            QStringLiteral("headerl"), QStringLiteral("headerr"), QStringLiteral("headerf"), QStringLiteral("footerl"), QStringLiteral("footerr"),
            QStringLiteral("footerf"), QStringLiteral("listtable"), QStringLiteral("listoverridetable"), QStringLiteral("revtbl"),
            QStringLiteral("object"), QStringLiteral("footnote"), QStringLiteral("fldinst"), QStringLiteral("xmlnstbl"), QStringLiteral("rsidtbl"),
            QStringLiteral("generator"), QStringLiteral("themedata"), QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        };
        if (skipped.contains(w)) {
            flush();
            s.dest = Destination::Skip;
            return;
        }

        if (s.dest == Destination::FontTable) {
            if (w == u"f" && hasParam) {
                fontNumber_ = param;
                fontName_.clear();
            }
            return;
        }
        if (s.dest == Destination::ColorTable) {
            if (w == u"red") { colorRed_ = param; colorSet_ = true; }
            else if (w == u"green") { colorGreen_ = param; colorSet_ = true; }
            else if (w == u"blue") { colorBlue_ = param; colorSet_ = true; }
            return;
        }
        if (s.dest == Destination::Skip)
            return;

        // Special characters.
        if (w == u"par") { paragraphEnd(); return; }
        if (w == u"line") { text(QString(QChar::LineSeparator)); return; }
        if (w == u"tab") { text(QStringLiteral("\t")); return; }
        if (w == u"emdash") { text(QString(QChar(0x2014))); return; }
        if (w == u"endash") { text(QString(QChar(0x2013))); return; }
        if (w == u"bullet") { text(QString(QChar(0x2022))); return; }
        if (w == u"lquote") { text(QString(QChar(0x2018))); return; }
        if (w == u"rquote") { text(QString(QChar(0x2019))); return; }
        if (w == u"ldblquote") { text(QString(QChar(0x201C))); return; }
        if (w == u"rdblquote") { text(QString(QChar(0x201D))); return; }
        if (w == u"u" && hasParam) {
            const int unit = param < 0 ? param + 0x10000 : param;
            if (unit >= 0 && unit <= 0xFFFF)
                text(QString(QChar(char16_t(unit))));
            skipPending_ = s.unicodeSkip;
            return;
        }
        if (w == u"uc") { s.unicodeSkip = qMax(0, param); return; }

        // Everything below changes formatting: the text so far keeps the old one.
        flush();
        if (w == u"deff") { defaultFont_ = param; return; }
        if (w == u"plain") {
            s.font = -1; s.halfPoints = 24; s.bold = s.italic = s.underline = false; s.color = 0;
            return;
        }
        if (w == u"pard") { s.align = Qt::AlignLeft; s.tabs.clear(); return; }
        if (w == u"f") { s.font = hasParam ? param : -1; return; }
        if (w == u"fs") { s.halfPoints = hasParam && param > 0 ? qMin(param, kMaxHalfPoints) : 24; return; }
        if (w == u"cf") { s.color = param; return; }
        if (w == u"b") { s.bold = on; return; }
        if (w == u"i") { s.italic = on; return; }
        if (w == u"ul") { s.underline = on; return; }
        if (w == u"ulnone") { s.underline = false; return; }
        if (w == u"ql") { s.align = Qt::AlignLeft; return; }
        if (w == u"qc") { s.align = Qt::AlignHCenter; return; }
        if (w == u"qr") { s.align = Qt::AlignRight; return; }
        if (w == u"qj") { s.align = Qt::AlignJustify; return; }
        if (w == u"tx" && hasParam && param >= 0) {
            s.tabs.append(QTextOption::Tab(param * kPixelsPerTwip, QTextOption::LeftTab));
            return;
        }
        // Any other word: skipped.
    }

    void commitFont()
    {
        const QString name = fontName_.trimmed();
        if (!name.isEmpty() && fontNumber_ >= 0)
            fonts_.insert(fontNumber_, name);
        fontName_.clear();
    }

    void commitColor()
    {
        colors_.append(colorSet_ ? QColor(qBound(0, colorRed_, 255), qBound(0, colorGreen_, 255),
                                          qBound(0, colorBlue_, 255))
                                 : QColor());
        colorRed_ = colorGreen_ = colorBlue_ = 0;
        colorSet_ = false;
    }

    QTextCharFormat charFormat() const
    {
        const GroupState& s = stack_.back();
        QTextCharFormat f;
        QString face = fonts_.value(s.font < 0 ? defaultFont_ : s.font);
        if (face.isEmpty())
            face = fonts_.value(defaultFont_);
        const QStringList families = FontFamiliesFor(face);
        if (!families.isEmpty())
            f.setFontFamilies(families);
        f.setFontPointSize(s.halfPoints / 2.0);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        if (s.color > 0 && s.color < colors_.size() && colors_[s.color].isValid())
            f.setForeground(colors_[s.color]);
        return f;
    }

    void flush()
    {
        if (pending_.isEmpty())
            return;
        if (pendingBreak_) {
            cursor_.insertBlock(QTextBlockFormat(), charFormat());
            pendingBreak_ = false;
        }
        cursor_.insertText(pending_, charFormat());
        pending_.clear();
    }

    void paragraphEnd()
    {
        flush();
        if (pendingBreak_)
            cursor_.insertBlock(QTextBlockFormat(), charFormat());
        else if (cursor_.block().length() <= 1)
            cursor_.setBlockCharFormat(charFormat());
        applyBlockFormat();
        pendingBreak_ = true;
    }

    void applyBlockFormat()
    {
        if (stack_.empty())
            return;
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(st().align);
        bf.setTabPositions(st().tabs);
        cursor_.setBlockFormat(bf);
    }

    const QString& in_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    bool finished_ = false;
    std::vector<GroupState> stack_;
    int overflowDepth_ = 0;
    int skipPending_ = 0;
    QString pending_;
    bool pendingBreak_ = false;

    int defaultFont_ = 0;
    QHash<int, QString> fonts_;
    int fontNumber_ = -1;
    QString fontName_;

    QList<QColor> colors_;
    int colorRed_ = 0, colorGreen_ = 0, colorBlue_ = 0;
    bool colorSet_ = false;
};

} // namespace

void RtfReader::Read(const QString& rtf, QTextDocument& doc)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    qsizetype first = 0;
    while (first < rtf.size() && rtf[first].isSpace())
        ++first;
    if (!QStringView(rtf).mid(first).startsWith(u"{\\rtf")) {
        doc.setPlainText(rtf);
    } else {
        const QString body = rtf.mid(first);
        Parser(body, doc).run();
    }
    doc.setUndoRedoEnabled(undo);
}

} // namespace richtext
