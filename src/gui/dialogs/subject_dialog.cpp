#include "gui/dialogs/subject_dialog.h"

#include "gui/resources/menus.h"
#include "gui/toolkit/text_codec.h"

#include <QLineEdit>

namespace {
constexpr int kTextLimit = 66;
} // namespace

SubjectDialog::SubjectDialog(SubjectInfo& subject, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Subject), parent), subject_(subject)
{
}

bool SubjectDialog::onInitDialog()
{
    copy_ = subject_;
    if (auto* name = itemAs<QLineEdit>(ctl::subject::Name))
        name->setMaxLength(kTextLimit);
    updateData(false);
    item(ctl::subject::Name)->setFocus(Qt::OtherFocusReason);
    return false;
}

void SubjectDialog::doDataExchange(DataExchange& dx)
{
    // The order of the checks is the order in which the operator is told about a fault.
    // The name as near as the data file's Windows-1252 can spell it: never a "?" for a letter.
    QString name = fromCp1252(copy_.name);
    dx.text(ctl::subject::Name, name);
    copy_.name = toCp1252Nearest(name).substr(0, kTextLimit);
    dx.integer(ctl::subject::Age, copy_.age, 0, 130);
    dx.integer(ctl::subject::Weight, copy_.weight, 0, 200);
    dx.integer(ctl::subject::Height, copy_.height, 0, 300);
    dx.text(ctl::subject::Comment1, copy_.comment1, kTextLimit);
    dx.text(ctl::subject::Comment3, copy_.comment3, kTextLimit);
    auto sex = static_cast<int32_t>(copy_.sex);
    dx.radio(ctl::subject::Female, sex);
    copy_.sex = static_cast<Sex>(sex);
    dx.text(ctl::subject::Comment2, copy_.comment2, kTextLimit);
}

void SubjectDialog::onOK()
{
    if (!updateData(true))
        return;
    subject_ = copy_;
    if (updateData(true))
        endDialog(kIdOk);
}
