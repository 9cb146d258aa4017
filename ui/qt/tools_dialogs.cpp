/*
 * Asks for the value of one table filter and turns it into a ToolFilter. TextOf supplies the
 * wording for each tool, and the constructor creates only the inputs that tool needs. Each change
 * of the value field runs check, which asks problem, which in turn tries filter; the message, the
 * OK button and the final result therefore rest on the same parsing.
 */
#include "ui/qt/tools_dialogs.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "core/filters.hpp"

namespace wms {

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The pointers refer to string literals, so a ToolText can be copied and returned freely. An
// ampersand marks the letter that works as the keyboard shortcut.
struct ToolText {
    const char* menu;
    const char* title;
    const char* field;
    const char* example;
    const char* usage;  // what the value must be, as the converter's usage says it
};

ToolText TextOf(TableTool tool) {
    switch (tool) {
        case TableTool::Dedupe:
            return {"Remove &duplicates...", "Remove duplicates", "Distance in metres:", "50",
                    "The distance is in metres, 0 or more"};
        case TableTool::Box:
            return {"Keep inside a &box...", "Keep inside a box", "SOUTH,WEST,NORTH,EAST:", "49.9,-8.2,60.9,1.8",
                    "The box is SOUTH,WEST,NORTH,EAST in degrees: latitudes -90 to 90 with SOUTH not above NORTH, "
                    "longitudes -180 to 180"};
        case TableTool::Within:
            return {"Keep &within a distance...", "Keep within a distance", "LAT,LON,KM:", "51.5,-0.125,25",
                    "The place is LAT,LON,KM: a latitude -90 to 90, a longitude -180 to 180 and a distance in "
                    "kilometres, 0 or more"};
        case TableTool::Sort:
        default:
            // Sort has no example or usage, as its list offers only fixed choices and nothing is
            // typed.
            return {"&Sort...", "Sort", "Order by:", "", ""};
    }
}

}  // namespace

QString ToolMenuText(TableTool tool) { return QString::fromUtf8(TextOf(tool).menu); }

// Either key_ or value_ is created, never both, and anyName_ only for Dedupe; the others stay
// null, which the other methods have to allow for.
ToolDialog::ToolDialog(TableTool tool, QWidget* parent) : QDialog(parent), tool_(tool) {
    const ToolText text = TextOf(tool);
    setWindowTitle(QString::fromUtf8(text.title));
    setObjectName("toolDialog");
    auto* form = new QFormLayout;
    if (tool == TableTool::Sort) {
        key_ = new QComboBox(this);
        key_->setObjectName("sortKey");
        // The converter's keys, in its words: name, lat, lon.
        key_->addItem("Name", "name");
        // The text is for the user and the data is the word that filter hands to ParseSortKey. The
        // first word of the text also ends up in the undo label.
        key_->addItem("Latitude (south to north)", "lat");
        key_->addItem("Longitude (west to east)", "lon");
        form->addRow(QString::fromUtf8(text.field), key_);
    } else {
        value_ = new QLineEdit(this);
        value_->setObjectName("toolValue");
        value_->setPlaceholderText(QString::fromUtf8(text.example));
        form->addRow(QString::fromUtf8(text.field), value_);
        connect(value_, &QLineEdit::textChanged, this, &ToolDialog::check);
    }
    if (tool == TableTool::Dedupe) {
        anyName_ = new QCheckBox("Whatever their &names", this);
        anyName_->setObjectName("anyName");
        form->addRow(QString(), anyName_);
    }
    problem_ = new QLabel(this);
    problem_->setObjectName("toolProblem");
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    // Runs last because it uses the label and the buttons. It disables OK from the start for the
    // tools with a value field, which is still empty.
    check();
}

QString ToolDialog::problem() const {
    // Asking filter itself, rather than testing the value a second way, keeps the reason and the
    // result from disagreeing.
    if (tool_ == TableTool::Sort || filter()) return {};
    return QString::fromUtf8(TextOf(tool_).usage);
}

void ToolDialog::check() {
    const QString why = problem();
    // An empty field is not yet wrong: it only keeps OK disabled.
    problem_->setText(value_ != nullptr && value_->text().trimmed().isEmpty() ? QString() : why);
    // Uses the reason and not the label's text, since the label is blank for an empty field while
    // OK must stay disabled.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
}

// Builds the filter afresh from what the widgets hold now. The functions returned capture parsed
// values and nothing of the dialog, so they can run after it has closed.
std::optional<ToolFilter> ToolDialog::filter() const {
    // Sort has no value field, so its value is left empty and goes unused.
    const std::string value = value_ != nullptr ? Utf8(value_->text().trimmed()) : std::string();
    switch (tool_) {
        case TableTool::Dedupe: {
            const std::optional<double> metres = ParseDistance(value);
            if (!metres) return std::nullopt;
            const bool anyName = anyName_->isChecked();
            // The label repeats the number as typed: 50 with the box ticked gives "Remove
            // duplicates within 50 m whatever their names".
            return ToolFilter{QString("Remove duplicates within %1 m%2")
                                  .arg(QString::fromStdString(value), anyName ? " whatever their names" : ""),
                              [metres = *metres, anyName](PoiTable& table) { DropDuplicates(table, metres, anyName); }};
        }
        case TableTool::Box: {
            const std::optional<GeoBox> box = ParseBox(value);
            if (!box) return std::nullopt;
            return ToolFilter{QString("Keep inside the box %1").arg(QString::fromStdString(value)),
                              [box = *box](PoiTable& table) { KeepInBox(table, box); }};
        }
        case TableTool::Within: {
            const std::optional<GeoCircle> circle = ParseCircle(value);
            if (!circle) return std::nullopt;
            return ToolFilter{QString("Keep within %1").arg(QString::fromStdString(value)),
                              [circle = *circle](PoiTable& table) { KeepWithin(table, circle); }};
        }
        case TableTool::Sort:
        default: {
            const std::optional<SortKey> key = ParseSortKey(Utf8(key_->currentData().toString()));
            if (!key) return std::nullopt;
            // Keeps the text up to the first blank, so "Latitude (south to north)" gives "Sort by
            // latitude".
            return ToolFilter{QString("Sort by %1").arg(key_->currentText().section(' ', 0, 0).toLower()),
                              [key = *key](PoiTable& table) { SortEntries(table, key); }};
        }
    }
}

}  // namespace wms
