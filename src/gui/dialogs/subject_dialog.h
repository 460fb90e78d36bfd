#pragma once

// The tested person: name, sex, age, weight, height and three comments.

#include "core/model/subject.h"
#include "gui/toolkit/dialog.h"

class SubjectDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    SubjectDialog(SubjectInfo& subject, QWidget* parent = nullptr);

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;

  private:
    SubjectInfo& subject_;
    SubjectInfo copy_; // the dialog's own values while it is open
};
