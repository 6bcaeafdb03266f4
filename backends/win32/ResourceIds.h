#pragma once

// The ids of the program's resources, shared by Wenderlow.rc and the code.
#define WENDERLOW_ICON 1
#define WENDERLOW_TITLE_PICTURE 101
#define WENDERLOW_START_PICTURE 102
#define WENDERLOW_ICON_PICTURE 103
#define WENDERLOW_FONT_REGULAR 111
#define WENDERLOW_FONT_BOLD 112
