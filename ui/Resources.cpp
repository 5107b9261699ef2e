/*
 * Turns image ids into pixmaps and icons from the compiled-in resources, which are registered on
 * the first request for an image.
 */
#include "ui/Resources.h"

// Q_INIT_RESOURCE may not be used inside a namespace.
static void InitPagewrightResource()
{
    Q_INIT_RESOURCE(pagewright);
}

void LoadWizardResources()
{
    // The initialiser of a local static runs once, even when threads arrive together, so later
    // calls skip the registration.
    static const bool loaded = [] {
        InitPagewrightResource();
        return true;
    }();
    (void)loaded;
}

QPixmap ResourcePixmap(int id)
{
    LoadWizardResources();
    return QPixmap(QStringLiteral(":/res/%1.png").arg(id));
}

QIcon ResourceIcon(int id)
{
    return QIcon(ResourcePixmap(id));
}

QIcon ApplicationIcon()
{
    LoadWizardResources();
    QIcon icon;
    for (const char* name : {"128-16", "128-32", "128-48", "128"})
        icon.addFile(QStringLiteral(":/res/%1.png").arg(QLatin1String(name)));
    return icon;
}
