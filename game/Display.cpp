// The mood values and the week, as the labels show them.
#include "shell/Unit1.h"

#include "game/WeekTable.h"
#include "platform/Label.h"

namespace {

QString moodText(const char* prefix, std::int32_t value)
{
    return QString::fromUtf8(prefix) + QString::number(value);
}

} // namespace

void TForm1::ShowStatus()
{
    Status1->setCaption(moodText("たのしさ：", st1));
    Status2->setCaption(moodText("げんきど：", st2));
    Status3->setCaption(moodText("まえむき：", st3));
    Status4->setCaption(moodText("ハッピー：", st4));
}

void TForm1::ZikanHyouji()
{
    for (const calendar::WeekText& row : calendar::weeks) {
        if (row.week == week) {
            Day->setCaption(QString::fromUtf8(row.text));
            return;
        }
    }
}
