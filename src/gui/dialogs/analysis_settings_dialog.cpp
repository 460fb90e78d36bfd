#include "gui/dialogs/analysis_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const char kTakeoffKey[] = "takeoff_threshold_n";
const char kFactorKey[] = "swc_factor";
const char kBandPrefix[] = "swc_";

// The analyses' fields in their order, with what the form says about them.
struct FieldText
{
    const char* key;
    const char* label;
    const char* tip;
};

const FieldText kAnalysisFields[] = {
    {kTakeoffKey, "&Take-off threshold:",
     "Force below which the plate counts as empty while the flight is looked for; take-off and "
     "landing are then refined from the empty plate's noise."},
    {"onset_sd", "&Onset:",
     "A movement starts where the force leaves body weight by this many SD of the quiet "
     "standing (at least 1 % of body weight), followed back to where it left the quiet band"},
    {"onset_force_n", "Isometric onset forc&e:",
     "Isometric tests with the fixed-force rule: the onset is body weight + this force"},
    {"onset_percent", "Isometric onset &percentage:",
     "Isometric tests with the percentage rule: the onset is body weight + this share of it"},
    {"contact_limit_ms", "&Drop jump contact limit:",
     "A drop jump's contact longer than this is flagged as too long for a reactive jump"},
    {"hop_contact_limit_ms",
     "Hop contact &limit:", "A contact longer than this between two flights is not a hop"},
    {"squat_dip_percent", "S&quat jump dip:",
     "A squat jump whose force dips below body weight by more than this share before the push "
     "is flagged for a countermovement; empty: by the onset's SD limit"},
};

// The mnemonics of the main metrics' bands, by key; none for other metrics.
const std::map<std::string, const char*> kBandLabels = {
    {"height_takeoff_velocity_cm", "&Jump height:"},
    {"rsi_modified_m_s", "RS&I modified:"},
    {"peak_power_w_kg", "Peak po&wer/kg:"},
    {"depth_cm", "Dept&h:"},
    {"peak_force_n", "Pea&k force:"},
    {"rfd_0_100_n_s", "RFD &0-100 ms:"},
    {"impulse_0_200_n_s", "Imp&ulse 0-200 ms:"},
};

QString numberText(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// A number as typed: a point or a comma, spaces around.
std::optional<double> numberOf(QString text)
{
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString plainLabel(const char* label)
{
    QString text = QString::fromUtf8(label);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

const AnalysisSettingRange* rangeOf(const QString& key)
{
    for (const AnalysisSettingRange& r : analysisSettingRanges())
        if (key == QLatin1String(r.key))
            return &r;
    return nullptr;
}

QString unitOf(const QString& key)
{
    if (const AnalysisSettingRange* r = rangeOf(key))
        return QString::fromLatin1(r->unit);
    return {};
}

} // namespace

AnalysisSettingsDialog::AnalysisSettingsDialog(const AnalysisSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings)
{
    setWindowTitle(QStringLiteral("Analysis settings"));
    auto* layout = new QVBoxLayout(this);
    // Lines broken by hand: a word-wrapped label gets too little height in a dialog's layout.
    layout->addWidget(new QLabel(
        QStringLiteral("Every result is kept with the settings that computed it. Changes apply\n"
                       "to the analyses from now on; trials already in the database keep their\n"
                       "values until they are analysed again."),
        this));

    std::vector<QLabel*> labels;
    auto addRow = [this, &labels](QFormLayout* form, const QString& key, const char* label,
                                  const QString& unit, const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(key);
        edit->setMaximumWidth(90);
        edit->setToolTip(tip);
        edit->setStatusTip(tip);
        fields_[key] = edit;
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(unit, this));
        row->addStretch(1);
        auto* text = new QLabel(QString::fromUtf8(label), this);
        text->setBuddy(edit);
        text->setToolTip(tip);
        labels.push_back(text);
        form->addRow(text, row);
    };

    auto* analyses = new QGroupBox(QStringLiteral("Jump and force analyses"), this);
    auto* form = new QFormLayout(analyses);
    for (const FieldText& f : kAnalysisFields) {
        const QString key = QString::fromLatin1(f.key);
        addRow(form, key, f.label, unitOf(key), QString::fromUtf8(f.tip));
        if (key == QLatin1String("onset_sd")) {
            jumpOnset_ = new QComboBox(this);
            jumpOnset_->setObjectName(QStringLiteral("jump_onset"));
            jumpOnset_->addItem(QStringLiteral("Fitted: followed back to where it began"),
                                static_cast<int>(JumpOnsetRule::Fitted));
            jumpOnset_->addItem(QStringLiteral("Threshold: where it leaves body weight"),
                                static_cast<int>(JumpOnsetRule::Threshold));
            jumpOnset_->addItem(QStringLiteral("30 ms before the threshold (Owen et al. 2014)"),
                                static_cast<int>(JumpOnsetRule::Before30));
            const QString jumpTip =
                QStringLiteral("Where a jump's time to take-off and RSI modified count from; the "
                               "heights do not depend on it");
            jumpOnset_->setToolTip(jumpTip);
            jumpOnset_->setStatusTip(jumpTip);
            auto* jumpText = new QLabel(QStringLiteral("Jump o&nset:"), this);
            jumpText->setBuddy(jumpOnset_);
            labels.push_back(jumpText);
            form->addRow(jumpText, jumpOnset_);
            onsetRule_ = new QComboBox(this);
            onsetRule_->setObjectName(QStringLiteral("onset_rule"));
            onsetRule_->addItem(QStringLiteral("Body weight + the onset's SD"),
                                static_cast<int>(OnsetRule::Sds));
            onsetRule_->addItem(QStringLiteral("Body weight + a fixed force"),
                                static_cast<int>(OnsetRule::Force));
            onsetRule_->addItem(QStringLiteral("Body weight + a percentage of it"),
                                static_cast<int>(OnsetRule::Percent));
            const QString tip = QStringLiteral("How isometric pulls and pushes find their onset");
            onsetRule_->setToolTip(tip);
            onsetRule_->setStatusTip(tip);
            auto* text = new QLabel(QStringLiteral("Isometric onset &rule:"), this);
            text->setBuddy(onsetRule_);
            labels.push_back(text);
            form->addRow(text, onsetRule_);
        }
    }
    fields_.at(QStringLiteral("squat_dip_percent"))->setPlaceholderText(QStringLiteral("onset SD"));
    layout->addWidget(analyses);

    auto* history = new QGroupBox(
        QStringLiteral("Smallest worthwhile change (trends, team status, athlete report)"), this);
    auto* swcForm = new QFormLayout(history);
    addRow(swcForm, QString::fromLatin1(kFactorKey),
           "&Share of the between-session SD:", QStringLiteral("× SD"),
           QStringLiteral("The band around an athlete's baseline: this share of the SD of their "
                          "previous sessions (0.2: a small effect)"));
    auto* bandsNote = new QLabel(QStringLiteral("A fixed band instead, in the metric's unit "
                                                "(empty: the share of the SD):"),
                                 this);
    swcForm->addRow(bandsNote);
    for (const TestType type : {TestType::Countermovement, TestType::Force})
        for (const MainMetric& m : mainMetricsOf(type)) {
            const auto label = kBandLabels.find(m.key);
            const std::string text = std::string(m.label) + ":";
            addRow(swcForm, QLatin1String(kBandPrefix) + QString::fromLatin1(m.key),
                   label != kBandLabels.end() ? label->second : text.c_str(),
                   QString::fromUtf8(m.unit),
                   QStringLiteral("A change of %1 counts when it is beyond this band around the "
                                  "baseline")
                       .arg(QString::fromUtf8(m.label)));
        }
    layout->addWidget(history);
    connect(fields_.at(QString::fromLatin1(kFactorKey)), &QLineEdit::textChanged, this,
            [this] { updateBandHints(); });
    // The fields of both groups in one column.
    int labelWidth = 0;
    for (QLabel* l : labels)
        labelWidth = std::max(labelWidth, l->sizeHint().width());
    for (QLabel* l : labels)
        l->setMinimumWidth(labelWidth);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setStyleSheet(QStringLiteral("color: #b00000"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2);
    layout->addWidget(status_);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    QPushButton* defaults =
        buttons->addButton(QStringLiteral("Restore de&faults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaults"));
    defaults->setToolTip(QStringLiteral("Put back the literature's values in every field"));
    connect(defaults, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &AnalysisSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AnalysisSettingsDialog::reject);
    layout->addWidget(buttons);

    showSettings(settings_);
    fields_.at(QString::fromLatin1(kTakeoffKey))->setFocus(Qt::OtherFocusReason);
}

void AnalysisSettingsDialog::showSettings(const AnalysisSettings& s)
{
    for (const AnalysisSettingRange& r : analysisSettingRanges()) {
        const double v = s.analysis.*r.field;
        fields_.at(QString::fromLatin1(r.key))
            ->setText(v == 0.0 && r.zeroMeans ? QString() : numberText(v));
    }
    onsetRule_->setCurrentIndex(
        std::max(0, onsetRule_->findData(static_cast<int>(s.analysis.onsetRule))));
    jumpOnset_->setCurrentIndex(
        std::max(0, jumpOnset_->findData(static_cast<int>(s.analysis.jumpOnset))));
    fields_.at(QString::fromLatin1(kFactorKey))->setText(numberText(s.swc.factor));
    for (auto& [key, edit] : fields_) {
        if (!key.startsWith(QLatin1String(kBandPrefix)) || key == QLatin1String(kFactorKey))
            continue;
        const auto band = s.swc.bands.find(key.mid(int(sizeof kBandPrefix) - 1).toStdString());
        edit->setText(band != s.swc.bands.end() ? numberText(band->second) : QString());
    }
    updateBandHints();
    status_->clear();
}

void AnalysisSettingsDialog::updateBandHints()
{
    const auto factor = numberOf(fields_.at(QString::fromLatin1(kFactorKey))->text());
    const QString hint = QStringLiteral("%1 × SD").arg(factor ? numberText(*factor) : QString());
    for (auto& [key, edit] : fields_)
        if (key.startsWith(QLatin1String(kBandPrefix)) && key != QLatin1String(kFactorKey))
            edit->setPlaceholderText(hint);
}

QLineEdit* AnalysisSettingsDialog::field(const QString& key) const
{
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

QString AnalysisSettingsDialog::statusText() const
{
    return status_->text();
}

void AnalysisSettingsDialog::restoreDefaults()
{
    showSettings(AnalysisSettings{});
}

bool AnalysisSettingsDialog::readFields()
{
    AnalysisSettings s = settings_;
    auto refuse = [this](const QString& key, const QString& message) {
        status_->setText(message);
        QLineEdit* edit = fields_.at(key);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        return false;
    };
    auto labelOf = [](const QString& key) {
        for (const FieldText& f : kAnalysisFields)
            if (key == QLatin1String(f.key))
                return plainLabel(f.label);
        return key;
    };

    for (const AnalysisSettingRange& r : analysisSettingRanges()) {
        const QString key = QString::fromLatin1(r.key);
        const QString text = fields_.at(key)->text().trimmed();
        if (text.isEmpty() && r.zeroMeans) {
            s.analysis.*r.field = 0.0;
            continue;
        }
        const auto v = numberOf(text);
        if (!v || *v < r.low || *v > r.high)
            return refuse(key, QStringLiteral("%1: enter a number from %2 to %3 %4%5.")
                                   .arg(labelOf(key), numberText(r.low), numberText(r.high),
                                        QString::fromLatin1(r.unit),
                                        r.zeroMeans ? QStringLiteral(", or leave it empty for %1")
                                                          .arg(QLatin1String(r.zeroMeans))
                                                    : QString()));
        s.analysis.*r.field = *v;
    }
    s.analysis.onsetRule = static_cast<OnsetRule>(onsetRule_->currentData().toInt());
    s.analysis.jumpOnset = static_cast<JumpOnsetRule>(jumpOnset_->currentData().toInt());

    const QString factorKey = QString::fromLatin1(kFactorKey);
    const auto factor = numberOf(fields_.at(factorKey)->text());
    if (!factor || *factor < kMinSwcFactor || *factor > kMaxSwcFactor)
        return refuse(factorKey, QStringLiteral("Share of the between-session SD: enter a number "
                                                "from %1 to %2.")
                                     .arg(numberText(kMinSwcFactor), numberText(kMaxSwcFactor)));
    s.swc.factor = *factor;
    for (auto& [key, edit] : fields_) {
        if (!key.startsWith(QLatin1String(kBandPrefix)) || key == factorKey)
            continue;
        const std::string metric = key.mid(int(sizeof kBandPrefix) - 1).toStdString();
        const QString text = edit->text().trimmed();
        if (text.isEmpty()) {
            s.swc.bands.erase(metric);
            continue;
        }
        const auto v = numberOf(text);
        if (!v || *v <= 0.0) {
            const MainMetric* m = mainMetric(metric);
            return refuse(key, QStringLiteral("%1: enter a band above 0 %2, or leave it empty for "
                                              "the share of the SD.")
                                   .arg(m ? QString::fromUtf8(m->label) : key,
                                        m ? QString::fromUtf8(m->unit) : QString()));
        }
        s.swc.bands[metric] = *v;
    }
    status_->clear();
    settings_ = s;
    return true;
}

void AnalysisSettingsDialog::accept()
{
    if (readFields())
        QDialog::accept();
}
