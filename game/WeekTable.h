#pragma once

// What the week label reads in each week of the story. Week 1 has no row:
// its text is the label's designed caption.
namespace calendar {

struct WeekText
{
    int week;
    const char* text;
};

inline constexpr WeekText weeks[] = {
    {2, "4月第2週"},
    {3, "4月第3週"},
    {4, "4月第4週"},
    {5, "5月第1週"},
    {6, "5月第?週"},
    {7, "5月???"},
    {8, "??月????"},
};

} // namespace calendar
