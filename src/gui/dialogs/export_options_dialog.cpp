#include "gui/dialogs/export_options_dialog.h"

#include "core/model/timebase.h"
#include "core/reports/athlete_history.h"
#include "gui/toolkit/message_box.h"
#include "store/export_import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <iterator>

QString inFieldWords(const QString& readerMessage)
{
    // Longest spellings first, so that "--column A+B+…" is not read as "--column" and a rest.
    static const std::pair<QRegularExpression, QString> words[] = {
        {QRegularExpression(QStringLiteral("--rate HZ")), QStringLiteral("the Sample rate")},
        {QRegularExpression(QStringLiteral("--unit N\\|kN\\|kgf\\|lbf")),
         QStringLiteral("the Unit")},
        {QRegularExpression(QStringLiteral("--plates (A,B|[0-9]+,[0-9]+)")),
         QStringLiteral("Two plates (\\1)")},
        {QRegularExpression(QStringLiteral("--column (A\\+B\\+…|NAME\\|N|N)")),
         QStringLiteral("a Force column")},
        {QRegularExpression(QStringLiteral("--trial N")), QStringLiteral("a Trial")},
        {QRegularExpression(QStringLiteral("--rate\\b")), QStringLiteral("Sample rate")},
        {QRegularExpression(QStringLiteral("--unit\\b")), QStringLiteral("Unit")},
        {QRegularExpression(QStringLiteral("--plates\\b")), QStringLiteral("Two plates")},
        {QRegularExpression(QStringLiteral("--column\\b")), QStringLiteral("Force column")},
        {QRegularExpression(QStringLiteral("--trial\\b")), QStringLiteral("Trial")},
    };
    QString text = readerMessage;
    for (const auto& [option, field] : words)
        text.replace(option, field);
    return text;
}

bool askExportOptions(QWidget* parent, const ExportQuestions& questions, ExportAnswers& answers)
{
    const ExportOptions& options = answers.options;
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("exportOptionsDialog"));
    dlg.setWindowTitle(questions.title);
    auto* form = new QFormLayout(&dlg);
    auto* why = new QLabel(inFieldWords(questions.message), &dlg);
    why->setObjectName(QStringLiteral("exportMessage"));
    why->setWordWrap(true);
    why->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(why);
    auto field = [&](const char* name, const QString& label, const QString& value,
                     const QString& hint) {
        auto* edit = new QLineEdit(value, &dlg);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(hint);
        form->addRow(label, edit);
        return edit;
    };
    auto* rate = field("exportRate", QStringLiteral("Sample &rate (Hz):"),
                       options.rateHz ? QString::number(*options.rateHz) : QString(),
                       QStringLiteral("of a file without a time column"));
    auto* column = field("exportColumn", QStringLiteral("Force &column:"),
                         options.column ? QString::fromStdString(*options.column) : QString(),
                         QStringLiteral("name or number; A+B adds up"));
    auto* plates = field(
        "exportPlates", QStringLiteral("Two &plates:"),
        options.plates ? QString::fromStdString((*options.plates)[0] + "," + (*options.plates)[1])
                       : QString(),
        QStringLiteral("left,right"));
    auto* unit = new QComboBox(&dlg);
    unit->setObjectName(QStringLiteral("exportUnit"));
    unit->addItem(QStringLiteral("as the file says"));
    for (ForceUnit u : {ForceUnit::Newton, ForceUnit::Kilonewton, ForceUnit::KilogramForce,
                        ForceUnit::PoundForce})
        unit->addItem(QLatin1String(forceUnitName(u)));
    if (options.unit)
        unit->setCurrentIndex(static_cast<int>(*options.unit) + 1);
    form->addRow(QStringLiteral("&Unit:"), unit);
    auto* trial = field("exportTrial", QStringLiteral("&Trial:"),
                        options.trial ? QString::number(*options.trial) : QString(),
                        questions.forFolder
                            ? QStringLiteral("empty: every trial side by side; or one, from 1")
                            : QStringLiteral("one of trials side by side, from 1"));
    QComboBox* test = nullptr;
    QCheckBox* keep = nullptr;
    if (questions.forFolder) {
        test = new QComboBox(&dlg);
        test->setObjectName(QStringLiteral("exportTest"));
        test->addItem(QStringLiteral("as the names say, else a countermovement jump"));
        for (TestType t : kExportTestChoices)
            test->addItem(QString::fromStdString(testTypeLabel(t)));
        for (size_t k = 0; k < std::size(kExportTestChoices); ++k)
            if (answers.testType == kExportTestChoices[k])
                test->setCurrentIndex(static_cast<int>(k) + 1);
        form->addRow(QStringLiteral("T&est:"), test);
        keep = new QCheckBox(QStringLiteral("&Keep for the folder's next imports (%1)")
                                 .arg(QLatin1String(kFolderSettingsFile)),
                             &dlg);
        keep->setObjectName(QStringLiteral("exportKeep"));
        keep->setChecked(answers.keep);
        form->addRow(keep);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return false;
        ExportOptions o;
        QString bad;
        if (!rate->text().trimmed().isEmpty()) {
            bool ok = false;
            const double hz = rate->text().trimmed().toDouble(&ok);
            if (ok && validRate(hz))
                o.rateHz = hz;
            else
                bad = QStringLiteral("The sample rate is 100 to 10000 Hz.");
        }
        if (!column->text().trimmed().isEmpty())
            o.column = column->text().trimmed().toStdString();
        if (!plates->text().trimmed().isEmpty()) {
            std::string m;
            o.plates = platesFromText(plates->text().trimmed().toStdString(), m);
            if (!o.plates)
                bad = QString::fromStdString(m);
        }
        if (o.column && o.plates)
            bad = QStringLiteral("Give a force column or two plates, not both.");
        if (unit->currentIndex() > 0)
            o.unit = static_cast<ForceUnit>(unit->currentIndex() - 1);
        if (!trial->text().trimmed().isEmpty()) {
            bool ok = false;
            const int n = trial->text().trimmed().toInt(&ok);
            if (ok && n >= 1)
                o.trial = n;
            else
                bad = QStringLiteral("The trial counts from 1.");
        }
        if (bad.isEmpty()) {
            answers.options = o;
            if (test != nullptr)
                answers.testType =
                    test->currentIndex() > 0
                        ? std::optional<TestType>(kExportTestChoices[test->currentIndex() - 1])
                        : std::nullopt;
            if (keep != nullptr)
                answers.keep = keep->isChecked();
            return true;
        }
        messageBox(&dlg, inFieldWords(bad));
    }
}
