/*
 * Edits the subject's data on a private copy. Opening fills the copy and then the controls; OK
 * reads the controls back through the range checks and only then overwrites the caller's record.
 */
#include "app/subject_dlg.h"

#include "app/resources.h"

namespace {
constexpr int kName = 1002;
constexpr int kAge = 1003;
constexpr int kWeight = 1004;
constexpr int kHeight = 1005;
constexpr int kComment1 = 1006;
constexpr int kComment2 = 1007;
constexpr int kComment3 = 1008;
constexpr int kFemale = 1026;
constexpr int kTextLimit = 66;
} // namespace

CSubjectDlg::CSubjectDlg(SubjectInfo& subject, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Subject), parent), subject_(subject)
{
}

bool CSubjectDlg::onInitDialog()
{
    // The copy has to be filled before updateData(false), which shows its values. Cancelling or a
    // refused entry leaves subject_ as it was.
    copy_ = subject_;
    updateData(false);
    item(kName)->setFocus(Qt::OtherFocusReason);
    return false;
}

void CSubjectDlg::doDataExchange(DataExchange& dx)
{
    // The order of the checks is the order in which the operator is told about a fault.
    dx.text(kName, copy_.name, kTextLimit);
    dx.integer(kAge, copy_.age, 0, 130);
    dx.integer(kWeight, copy_.weight, 0, 200);
    dx.integer(kHeight, copy_.height, 0, 300);
    dx.text(kComment1, copy_.comment1, kTextLimit);
    dx.text(kComment3, copy_.comment3, kTextLimit);
    // The group starts at the female button, so index 0 is female and 1 male, the same coding as
    // SubjectInfo::sex.
    dx.radio(kFemale, copy_.sex);
    dx.text(kComment2, copy_.comment2, kTextLimit);
}

void CSubjectDlg::onOK()
{
    if (!updateData(true))
        return;
    subject_ = copy_;
    if (updateData(true))
        endDialog(kIdOk);
}
