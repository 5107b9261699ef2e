#pragma once
// Page layouts are given in dialog units: 1.5 px across, 1.625 px down
// (430 x 270 units make the 645 x 439 pixel page).
#include <QRect>
#include <QtMath>

inline QRect Dlu(int x, int y, int width, int height)
{
    return QRect(qRound(x * 1.5), qRound(y * 1.625), qRound(width * 1.5), qRound(height * 1.625));
}
