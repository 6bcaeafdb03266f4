/*
 * Holds the whole story as one constant table, script, whose rows are the steps in order, so step
 * n is script[n - 1] as the numbered comments show, with stepCount as its length. Each row names
 * only the fields it sets, using designated initializers, and the other fields keep the defaults
 * given in Row.
 */
#pragma once

// The story, one row a step from step 1 on. A row is carried out in the order
// of its fields: new top for the message, picture, line, then what follows.
// A row that opens a choice does only that.
namespace storyscript {

enum class After { Nothing, Collapse, End };
enum class Opens { Nothing, ActivityChoice, OshimaiChoice };

// A row's fields in the order they are carried out; any field a row does not name gets the default
// written here (0, nullptr or Nothing).
struct Row
{
    int messageTop = 0;
    const char* picture = nullptr;
    const char* line = nullptr;
    After after = After::Nothing;
    Opens opens = Opens::Nothing;
};

// A line breaks at CR LF: Label::setCaption turns it into Qt's LF and spokenLines into a spoken
// pause. Designated initializers must follow Row's field order, as every row here does.
inline constexpr Row script[] = {
    /*  1 */ {.line = "今日から、楽しい高校生活のはじまり！"},
    /*  2 */ {.line = "親友のミミちゃんと同じクラスでよかった！"},
    /*  3 */ {.line = "楽しいことを次から次へとつなげて、\r\nずーっとそうやって生きていくんだ！"},
    /*  4 */ {.line = "よーし、がんばるぞー！　おーっ！"},
    /*  5 */ {.opens = Opens::ActivityChoice},
    /*  6 */ {.line = "高校生活にも、だいぶ慣れてきたかな。"},
    /*  7 */ {.line = "なにか、チャレンジしてみたいな！"},
    /*  8 */ {.line = "バンジージャンプとか！"},
    /*  9 */ {.line = "先輩たちに勝負をいどむのもアリかも！"},
    /* 10 */ {.opens = Opens::ActivityChoice},
    /* 11 */ {.line = "毎日がすっごく楽しい！"},
    /* 12 */ {.line = "人生を、もっともっと充実させたいな！"},
    /* 13 */ {.line = "楽しすぎて、どうにかなっちゃいそう！"},
    /* 14 */ {.line = "最高の人生、ぜったい実現してみせる！"},
    /* 15 */ {.opens = Opens::ActivityChoice},
    /* 16 */ {.line = "今週は、どこか癒やされるところに行きたいな。"},
    /* 17 */ {.line = "ドッグカフェとか、いいかも！"},
    /* 18 */ {.line = "週末は、わんちゃんに囲まれて過ごしたい！"},
    /* 19 */ {.line = "牧場にも行ってみたいなー。"},
    /* 20 */ {.line = "きれいな景色をながめながら、\r\n動物たちとふれあうの、楽しそう！"},
    /* 21 */ {.opens = Opens::ActivityChoice},
    /* 22 */ {.messageTop = 312, .picture = "files/poko4.png",
              .line = "ぎゃあああああああああああーっ！！？？", .after = After::Collapse},
    /* 23 */ {.line = "5月になったとたん、\r\nなにもやる気がなくなっちゃった……\r\nどうしてなのーっ！？"},
    /* 24 */ {.line = "もう、指先ひとつ動かすのもめんどくさい……"},
    /* 25 */ {.line = "あうあう……あばばば……"},
    /* 26 */ {.line = "ミミちゃーん、たすけてー……"},
    /* 27 */ {.line = "ミミちゃんに電話するのもめんどくさい……\r\nもう、おしまいかも……"},
    /* 28 */ {.line = "ぽえー……ほにゃらら……ぷぅ……"},
    /* 29 */ {.opens = Opens::OshimaiChoice},
    /* 30 */ {.picture = "files/blank.png", .line = "『人の子よ……わたしの声が聞こえますか……』"},
    /* 31 */ {.line = "なに……？　頭の中に直接話しかけてくる……？"},
    /* 32 */ {.picture = "files/angel.png", .line = "『わたしは、天より降り立った天使です』"},
    /* 33 */ {.line = "『明日、わたしは地球を滅ぼし、\r\n　人類を消し去ります』"},
    /* 34 */ {.line = "『これは、すでに定められた運命なのです』"},
    /* 35 */ {.line = "『人類の滅亡はまぬがれません。\r\n　ただ祈り、最後の時を過ごしなさい』"},
    /* 36 */ {.picture = "files/blank.png", .line = "……そっか。そうなんだ。"},
    /* 37 */ {.picture = "files/poko5.png", .line = "よかった……これで救われるんだね。\r\nねえ、ミミちゃん。"},
    /* 38 */ {.line = "もう、人生を充実させるために\r\nあせらなくてもいいんだ……"},
    /* 39 */ {.line = "おだやかに眠って、最後の時をむかえよう。"},
    /* 40 */ {.line = "これが、本当のしあわせだったんだね。"},
    /* 41 */ {.line = "やっと気づけた……えへへ。"},
    /* 42 */ {.picture = "files/end.png", .line = "", .after = After::End},
};

// The count of rows, 42 here, taken from the array's size so it follows any row that is added or
// removed.
inline constexpr int stepCount = sizeof(script) / sizeof(script[0]);

} // namespace storyscript
