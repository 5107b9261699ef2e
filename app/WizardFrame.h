#pragma once
// The order of the wizard's pages. The frame makes each page, shows the one
// that follows when a page is done, the one before on Back and the first page
// on Home; the pages themselves only report. What the pages choose (source,
// file list, mode) lies in the job, where the next page and the runs read it.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class CVarkelPDFRecDlgProjDlg;
class WizardPage;

class WizardFrame : public QObject {
    Q_OBJECT
public:
    WizardFrame();
    ~WizardFrame() override;

    // Shows the first page, started with `files` when the program was
    // opened with some (several go on to the list page, filled with them).
    void Start(const QStringList& files = {});

    CVarkelPDFRecDlgProjDlg* FirstPage() const;
    // The newest page on the way from the first page (shown unless Home hid it).
    WizardPage* LastPage() const;

private:
    void Adopt(WizardPage* page);
    // The page that follows `page` by the job's choices; none at the end.
    WizardPage* MakePageAfter(WizardPage* page) const;

    void OnDone(WizardPage* page);
    void OnBack(WizardPage* page);
    void OnHome(WizardPage* page);
    // Shows `next` where `current` stands and hides `current`.
    static void Replace(WizardPage* current, WizardPage* next);
    // Pages after position `index`, from the newest back, deleted now.
    void DropAfter(size_t index);
    // The position of `page` on the way; the way's length when not on it.
    size_t PositionOf(const WizardPage* page) const;

    // The first page, then each page that followed; each page is the Qt
    // owner of the one after it.
    std::vector<QPointer<WizardPage>> m_pages;
    // Files the program was opened with, until the list page takes them.
    QStringList m_givenFiles;
};
