// The Save As page: the HTML template file as read, the grid's rows placed
// in it and the markup post-processing. Cell text must never become markup.
#include "fuzz_support.h"
#include "maintenance/save_as.h"
#include "platform/grid/grid_export.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QDate date(2026, 12, 14);
    const QString caption = qvfuzz::text(in, 64);
    QStringList cells;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i)
        cells << qvfuzz::text(in, 256);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QString templ = TemplateWithDate(TemplateText(QByteArray(rest.data(), qsizetype(rest.size()))), date);
    QV_FUZZ_CHECK(!templ.contains(QStringLiteral("__DATE__")));

    // Each cell, escaped by the export and post-processed, is text: the only
    // tag it can hold is the line break that ".  " becomes.
    for (const QString& cell : cells) {
        const QString escaped = GridExport::HtmlEscape(cell);
        QString shown = ApplyTemplateMarkup(escaped);
        // A card's own "__DATE__" is text like any other: never replaced.
        QV_FUZZ_CHECK(shown.contains(QStringLiteral("__DATE__")) == escaped.contains(QStringLiteral("__DATE__")));
        shown.remove(QStringLiteral("<BR>"));
        QV_FUZZ_CHECK(!shown.contains(QLatin1Char('<')) && !shown.contains(QLatin1Char('>')));
    }

    const GridExport::TemplateParts parts = GridExport::SplitTemplate(templ, caption);
    const QString page = parts.before + GridExport::HtmlTableStart() + GridExport::HtmlRow(cells) +
                         GridExport::HtmlTableEnd() + parts.after;
    const QString out = ApplyTemplateMarkup(page);
    QV_FUZZ_CHECK(!out.contains(QStringLiteral("{{")) && !out.contains(QStringLiteral("}}")));
    (void)SaveAsFileName(templ.left(200), in.ConsumeIntegralInRange(0, 2));
    return 0;
}
