#include "app/WizardFrame.h"

#include "app/HelpCommand.h"
#include "pages/CVarkelMultiplePDFFilesDlg.h"
#include "pages/CVarkelPDFFilePreviewDlg.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "pages/CVarkelPDFRecModeDlg.h"
#include "pages/CVarkelPDFSaveFileDlg.h"
#include "runstate/RecoveryJob.h"

#include <QGuiApplication>
#include <QScreen>

#include <exception>
#include <utility>

WizardFrame::WizardFrame()
{
    Adopt(new CVarkelPDFRecDlgProjDlg());
}

WizardFrame::~WizardFrame()
{
    // The first page owns every later page.
    delete m_pages.front().data();
}

void WizardFrame::Start(const QStringList& files)
{
    if (files.size() > 1)
        m_givenFiles = files;
    // The first page opens in the middle of the screen; every later page
    // takes the place of the one it replaces.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_pages.front()->move(screen->availableGeometry().center() - m_pages.front()->rect().center());
    m_pages.front()->show();
    m_pages.front()->activateWindow();
    FirstPage()->StartWith(files);
}

CVarkelPDFRecDlgProjDlg* WizardFrame::FirstPage() const
{
    return static_cast<CVarkelPDFRecDlgProjDlg*>(m_pages.front().data());
}

WizardPage* WizardFrame::LastPage() const
{
    return m_pages.back();
}

void WizardFrame::Adopt(WizardPage* page)
{
    m_pages.emplace_back(page);
    connect(page, &WizardPage::Done, this, [this, page] { OnDone(page); });
    connect(page, &WizardPage::BackRequested, this, [this, page] { OnBack(page); });
    connect(page, &WizardPage::HomeRequested, this, [this, page] { OnHome(page); });
    connect(page, &WizardPage::HelpRequested, this, [page] { OpenHelpFile(page); });
}

WizardPage* WizardFrame::MakePageAfter(WizardPage* page) const
{
    const int sourceKind = TheRecoveryJob().m_nSourceKind;
    const bool single = sourceKind == 1;
    const bool list = sourceKind == 2;
    if (qobject_cast<CVarkelPDFRecDlgProjDlg*>(page) != nullptr) {
        if (single)
            return new CVarkelPDFRecModeDlg(page);
        if (list)
            return new CVarkelMultiplePDFFilesDlg(page);
    } else if (qobject_cast<CVarkelMultiplePDFFilesDlg*>(page) != nullptr) {
        return new CVarkelPDFRecModeDlg(page);
    } else if (qobject_cast<CVarkelPDFRecModeDlg*>(page) != nullptr) {
        // A single file is previewed first; a list goes straight to saving.
        if (single)
            return new CVarkelPDFFilePreviewDlg(page);
        if (list)
            return new CVarkelPDFSaveFileDlg(page);
    } else if (qobject_cast<CVarkelPDFFilePreviewDlg*>(page) != nullptr) {
        return new CVarkelPDFSaveFileDlg(page);
    }
    return nullptr;
}

void WizardFrame::OnDone(WizardPage* page)
{
    const size_t position = PositionOf(page);
    if (position == m_pages.size())
        return;
    // Pages left behind by Home go before their successors are made anew.
    DropAfter(position);
    WizardPage* next = nullptr;
    try {
        next = MakePageAfter(page);
    } catch (const std::exception&) {
        // A page that cannot be built leaves this page where it is.
    }
    if (next == nullptr)
        return;
    Adopt(next);
    Replace(page, next);
    if (auto* list = qobject_cast<CVarkelMultiplePDFFilesDlg*>(next); list && !m_givenFiles.isEmpty())
        list->AddGivenFiles(std::exchange(m_givenFiles, {}));
}

void WizardFrame::OnBack(WizardPage* page)
{
    const size_t position = PositionOf(page);
    if (position == 0 || position == m_pages.size())
        return;
    WizardPage* previous = m_pages[position - 1];
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(position), m_pages.end());
    Replace(page, previous);
    previous->Returned();
    // Its own button's handler is still on the stack.
    page->deleteLater();
}

void WizardFrame::OnHome(WizardPage* page)
{
    // The pages on the way stay, hidden, until the first page's next Next.
    Replace(page, m_pages.front());
}

void WizardFrame::Replace(WizardPage* current, WizardPage* next)
{
    const QPoint place = current->pos();
    next->move(place);
    next->show();
    // A window manager may place a window anew as it is shown.
    next->move(place);
    // The keyboard goes with the page: without a window manager nothing
    // else makes the new window active, and its keys would go nowhere.
    next->raise();
    next->activateWindow();
    current->hide();
}

void WizardFrame::DropAfter(size_t index)
{
    while (m_pages.size() > index + 1) {
        delete m_pages.back().data();
        m_pages.pop_back();
    }
}

size_t WizardFrame::PositionOf(const WizardPage* page) const
{
    size_t position = 0;
    while (position < m_pages.size() && m_pages[position] != page)
        ++position;
    return position;
}
