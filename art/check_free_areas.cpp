// The game writes black text over every picture: the week label at the top
// left, buttons and mood labels down the right, the message box along the
// bottom.  Those areas must show nothing but a pale background, so this
// fails if any drawing strays into them or the background there gets dark.
//
//   check_free_areas <picture.png>...

#include "TextOverPictures.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using text_over_pictures::inTextArea;
using text_over_pictures::luminance;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: check_free_areas <picture.png>...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const QImage img = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_RGB32);
        if (img.size() != QSize(560, 380)) {
            std::printf("%s: cannot read it as a 560x380 picture\n", argv[i]);
            ++failures;
            continue;
        }
        // Backgrounds may be vertical gradients, so each row is compared with
        // its own colour at the far right edge.
        int stray = 0, darkRows = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < img.height(); ++y) {
            const QRgb ref = img.pixel(img.width() - 1, y);
            if (luminance(ref) < 0.5)
                ++darkRows;
            for (int x = 0; x < img.width(); ++x) {
                if (!inTextArea(x, y))
                    continue;
                const QRgb c = img.pixel(x, y);
                const int d = std::max({std::abs(qRed(c) - qRed(ref)), std::abs(qGreen(c) - qGreen(ref)),
                                        std::abs(qBlue(c) - qBlue(ref))});
                if (d > 6 && stray++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        if (stray || darkRows) {
            ++failures;
            std::printf("%s: %d drawn pixels in the text areas (first at %d,%d), %d rows too dark\n",
                        argv[i], stray, firstX, firstY, darkRows);
        }
    }
    if (failures == 0)
        std::printf("%d pictures keep the text areas clear\n", argc - 1);
    return failures ? 1 : 0;
}
