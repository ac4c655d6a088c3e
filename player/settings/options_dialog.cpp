/*
 * Shows the synthesis engine's configuration and volume, plus one player setting, and writes them
 * back on OK. The constructor builds the page first and then fills it from the engine; accept
 * applies the fields and closes, while Cancel leaves all values as they were. The table of check
 * boxes and config members made in buildPage drives both directions. A number out of range is
 * passed over silently, never clamped, and does not keep the dialog open.
 */
#include "settings/options_dialog.h"

#include "settings/dialog_look.h"
#include "settings/player_settings.h"
#include "settings/utf16.h"

#include "platform/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

namespace {

constexpr int NUMBER_DIGITS_READ = 31;

struct Range {
    int32_t low, high;
    // Both ends are included. An absent number is never held, so callers may dereference the value
    // once this returns true.
    bool holds(std::optional<int64_t> value) const {
        return value && *value >= low && *value <= high;
    }
};
constexpr Range BUFFERS{1, 32};
constexpr Range VOICES{2, 128};
constexpr Range VOLUME{0, 800};

// The number at the start of a field, read as the page has always read it:
// the leading digits of its first 31 characters, none at all being 0. None
// when it is too large to be any setting.
std::optional<int64_t> fieldNumber(const QString& text) {
    int64_t value = 0;
    for (const QChar c : QStringView(text).left(NUMBER_DIGITS_READ)) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c.unicode() - u'0');
        // Tested after every digit, so the 64-bit value cannot overflow: it is at most 2147483647
        // before the next multiplication by ten. "048" gives 48, "2147483648" gives none.
        if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    }
    return value;
}

QLineEdit* numberField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // Restrains typing only; setText bypasses it, so fieldNumber still checks the characters. An
    // empty field is valid.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}

EngineConfig engineConfiguration() {
    EngineConfig config{};
    korv_get_configuration(&config);
    return config;
}

} // namespace

OptionsDialog::OptionsDialog(QWidget* owner, PlayerSettings* settings)
    : QDialog(owner), settings_(settings) {
    setWindowTitle(QStringLiteral("Options"));
    auto* sheet = new QTabWidget(this);
    sheet->setTabPosition(QTabWidget::South);
    sheet->addTab(buildPage(), QStringLiteral("Options"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sheet);
    layout->addWidget(buttons);
    setMinimumWidth(DIALOG_MIN_WIDTH);
    // Comes after buildPage, which creates the widgets it writes to.
    fill();
}

QWidget* OptionsDialog::buildPage() {
    // Made without a parent; adding it to the tab widget gives it one.
    auto* page = new QWidget;
    QLabel* title = TitleLabel(QStringLiteral("Options"), page);
    AddHeaderLine(*page, *title);

    configFile_ = new QLineEdit(page);
    configFile_->setObjectName(QStringLiteral("ConfigFile"));
    // Keeps one unit of the engine's fixed buffer for the terminator. The line edit counts UTF-16
    // units, as the buffer does.
    configFile_->setMaxLength(static_cast<int>(std::size(EngineConfig{}.ConfigFile)) - 1);
    rate_ = new QComboBox(page);
    rate_->setObjectName(QStringLiteral("Rate"));
    // Added in the order of RATES, so a combo index is also an index into RATES; fill and apply
    // both depend on that.
    for (const int32_t rate : RATES)
        rate_->addItem(QString::number(rate));
    buffers_ = numberField(QStringLiteral("Buffers"), page);
    voices_ = numberField(QStringLiteral("Voices"), page);
    volume_ = numberField(QStringLiteral("Volume"), page);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Cfg file:"), configFile_);
    fields->addRow(QStringLiteral("Cmb rate: "), rate_);
    fields->addRow(QStringLiteral("Buffers: "), buffers_);
    fields->addRow(QStringLiteral("Voices:"), voices_);
    fields->addRow(QStringLiteral("Volume:"), volume_);

    // Two columns, as the page has always had them; "Free" stands alone.
    struct Switch {
        const char* text;
        const char* name;
        // A pointer to member names the field without an object, so the same row can read one
        // EngineConfig in fill and write another in apply.
        int32_t EngineConfig::*field;
        int row, column;
    };
    static constexpr Switch SWITCHES[] = {
        {"Stereo", "Stereo", &EngineConfig::Stereo, 0, 0},
        {"16bit", "16Bits", &EngineConfig::_16Bits, 0, 1},
        {"Pan", "Pan", &EngineConfig::Pan, 1, 0},
        {"Reverb", "ReverbEnabled", &EngineConfig::ReverbEnabled, 1, 1},
        {"Antialiasing", "Antialiasing", &EngineConfig::Antialiasing, 2, 0},
        {"Surround", "SurroundEnabled", &EngineConfig::SurroundEnabled, 2, 1},
        {"Free", "FreeInstrum", &EngineConfig::FreeInstrum, 3, 0},
    };
    auto* checks = new QGridLayout;
    for (std::size_t i = 0; i < std::size(SWITCHES); ++i) {
        const Switch& item = SWITCHES[i];
        auto* box = new QCheckBox(QLatin1StringView(item.text), page);
        box->setObjectName(QLatin1StringView(item.name));
        checks->addWidget(box, item.row, item.column);
        // switches_ needs a slot for each row of the table, as nothing here checks the index.
        switches_[i] = {box, item.field};
    }

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addSpacing(title->sizeHint().height() / 2);
    layout->addLayout(fields);
    layout->addSpacing(fields->spacing());
    layout->addLayout(checks);
    // The box exists only when there are settings to hold its state, so fill and apply need to
    // test just notify_ before using settings_.
    if (settings_ != nullptr) {
        notify_ = new QCheckBox(QStringLiteral("Notify when a song starts"), page);
        notify_->setObjectName(QStringLiteral("Notify"));
        notify_->setToolTip(
            QStringLiteral("A desktop notification names each new song while the player's "
                           "window is not the active one"));
        layout->addWidget(notify_);
    }
    layout->addStretch();
    return page;
}

void OptionsDialog::fill() {
    const EngineConfig config = engineConfiguration();
    const std::size_t length =
        platform::utf16_length(config.ConfigFile, std::size(config.ConfigFile));
    // The length is passed explicitly, so the conversion does not look for a terminator itself.
    configFile_->setText(QString::fromUtf16(config.ConfigFile, static_cast<qsizetype>(length)));
    const auto* found = std::find(RATES.begin(), RATES.end(), config.Rate);
    // A rate that is not in the list selects the last entry, and OK then stores that entry's rate.
    rate_->setCurrentIndex(found != RATES.end() ? static_cast<int>(found - RATES.begin())
                                                : static_cast<int>(RATES.size()) - 1);
    buffers_->setText(QString::number(config.Buffers));
    voices_->setText(QString::number(config.Voices));
    for (const auto& [box, field] : switches_)
        box->setChecked(config.*field != 0);
    volume_->setText(QString::number(korv_get_volume()));
    if (notify_ != nullptr) notify_->setChecked(settings_->Notify != 0);
}

void OptionsDialog::apply() const {
    EngineConfig config = engineConfiguration(); // what the page does not show stays
    // Clears the whole buffer first, so that no tail of a longer old name remains behind a shorter
    // new one.
    std::fill(std::begin(config.ConfigFile), std::end(config.ConfigFile), u'\0');
    // Held in a local because the view passed below points into its storage.
    const QString file = configFile_->text();
    platform::copy_to_buffer(
        std::u16string_view(utf16(file), static_cast<std::size_t>(file.size())), config.ConfigFile,
        std::size(config.ConfigFile));
    const int index = rate_->currentIndex(); // -1 without a selection
    config.Rate =
        index >= 0 && index < static_cast<int>(RATES.size()) ? RATES[index] : RATES.back();
    // Only a number in range replaces the engine's value: "16" is taken, while "40", or an empty
    // field read as 0, leaves the old count in place.
    if (const auto buffers = fieldNumber(buffers_->text()); BUFFERS.holds(buffers))
        config.Buffers = static_cast<int32_t>(*buffers);
    if (const auto voices = fieldNumber(voices_->text()); VOICES.holds(voices))
        config.Voices = static_cast<int32_t>(*voices);
    for (const auto& [box, field] : switches_)
        config.*field = box->isChecked() ? 1 : 0;
    korv_set_configuration(&config); // reloads the patch set; what it could not read is not shown
    // Here 0 is in range, so an empty field sets the volume to 0, unlike empty Buffers or Voices,
    // which change nothing.
    if (const auto volume = fieldNumber(volume_->text()); VOLUME.holds(volume))
        korv_set_volume(static_cast<int32_t>(*volume));
    if (notify_ != nullptr) settings_->Notify = notify_->isChecked() ? 1 : 0;
}

void OptionsDialog::accept() {
    // Applied before closing, so the new values are in force when exec returns.
    apply();
    QDialog::accept();
}

void OpenOptions(QWidget* owner, PlayerSettings& settings,
                 const std::function<void()>& stopPlayback) {
    // Runs before the dialog opens, so playback stops even if the user then cancels. The function
    // must not be empty, since calling an empty std::function throws.
    stopPlayback();
    OptionsDialog dialog(owner, &settings);
    // The result is not needed: on OK, accept has already stored everything.
    dialog.exec();
}
