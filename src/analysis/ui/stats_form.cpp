#include "analysis/ui/stats_form.h"

#include "platform/richtext/rtf_reader.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QTextEdit>
#include <QVBoxLayout>

StatsForm::StatsForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("StatsForm"));
    setWindowTitle(QStringLiteral("Statistics"));
    setAttribute(Qt::WA_DeleteOnClose);
    const char* names[6] = {"rtbstats", "rtbcolor", "rtbtype", "rtbrarity", "rtbedition", "rtbcc"};
    const char* titles[6] = {"Statistics", "Colors", "Types", "Rarity", "Editions", "Avg Casting Cost"};
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < 6; ++i) {
        auto* frame = new QGroupBox(QString::fromLatin1(titles[i]), this);
        auto* inner = new QVBoxLayout(frame);
        boxes_[i] = new QTextEdit(frame);
        boxes_[i]->setObjectName(QString::fromLatin1(names[i]));
        boxes_[i]->setReadOnly(true);
        inner->addWidget(boxes_[i]);
        layout->addWidget(frame, i / 3, i % 3);
    }
    resize(720, 420);
}

void StatsForm::Apply(const StatsPanes& panes)
{
    const QString* texts[6] = {&panes.rtbstats, &panes.rtbcolor, &panes.rtbtype, &panes.rtbrarity, &panes.rtbedition,
                               &panes.rtbcc};
    for (int i = 0; i < 6; ++i)
        richtext::RtfReader::Read(*texts[i], *boxes_[i]->document());
}
