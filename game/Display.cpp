// The mood values and the week, as the labels show them.
#include "shell/Unit1.h"

#include "game/WeekTable.h"

#include <string>

namespace {

// Joins the label's prefix and the value in decimal; for example ("たのしさ：", 30) gives the prefix
// followed by "30", and a negative value keeps its minus sign.
std::string moodText(const char* prefix, std::int32_t value)
{
    return prefix + std::to_string(value);
}

} // namespace

void TForm1::ShowStatus()
{
    // Each temporary string lasts only until the end of its statement, so the c_str pointer is
    // valid only during the setCaption call.
    Status1->setCaption(moodText("たのしさ：", st1).c_str());
    Status2->setCaption(moodText("げんきど：", st2).c_str());
    Status3->setCaption(moodText("まえむき：", st3).c_str());
    Status4->setCaption(moodText("ハッピー：", st4).c_str());
}

void TForm1::ZikanHyouji()
{
    // Shows the first row whose week matches; if no row matches, Day keeps its old caption.
    for (const calendar::WeekText& row : calendar::weeks) {
        if (row.week == week) {
            Day->setCaption(row.text);
            return;
        }
    }
}
