#pragma once
// The small dialogs of the Tools menu: each asks for the value of one of the
// converter's filters (--dedupe, --bbox, --within, --sort), reads it with the
// converter's own parsers, and gives the filter ready to run over the table.
// OK stays disabled, with the reason shown, until the value is one the
// converter would take.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/state.hpp"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace wms {

enum class TableTool { Dedupe, Box, Within, Sort };

// A filter as the Tools menu runs it: its name for the undo stack and the log,
// and what it does to the table.
struct ToolFilter {
    QString label;
    std::function<void(PoiTable&)> run;
};

class ToolDialog : public QDialog {
    Q_OBJECT

public:
    ToolDialog(TableTool tool, QWidget* parent = nullptr);

    TableTool tool() const { return tool_; }
    // The value's field (all but Sort), the choice of key (Sort), and the
    // "any name" box (Dedupe).
    QLineEdit* valueField() const { return value_; }
    QComboBox* keyChoice() const { return key_; }
    QCheckBox* anyNameBox() const { return anyName_; }
    // The filter the dialog's values give; nothing while they are not valid.
    std::optional<ToolFilter> filter() const;
    // Why the value is not taken; empty while it is.
    QString problem() const;

private:
    void check();

    TableTool tool_;
    QLineEdit* value_ = nullptr;
    QComboBox* key_ = nullptr;
    QCheckBox* anyName_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

// The Tools menu's name of a tool, with its ellipsis.
QString ToolMenuText(TableTool tool);

}  // namespace wms
