/*
 * Loads PNGs from Qt resources under :/res/; the application icon gathers several files so Qt can
 * pick a fitting size.
 */
#include "app/Resources.h"

QPixmap ResourcePixmap(int id)
{
    return QPixmap(QStringLiteral(":/res/%1.png").arg(id));
}

QIcon ResourceIcon(int id)
{
    return QIcon(ResourcePixmap(id));
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const char* name : {"128-16", "128-32", "128-48", "128"})
        icon.addFile(QStringLiteral(":/res/%1.png").arg(QLatin1String(name)));
    return icon;
}
