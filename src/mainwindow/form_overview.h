#pragma once
// The overview of the 64 elements of the current configuration, a window of
// its own beside the main window (it needs more room than the scaled map
// could spare), and the small window that lists where a group or message is
// used.
//
// Both only show what the main window hands them and tell it what the user
// chose; the main window reads the document and does the selecting.

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "configuration_overview.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

class TFormOverview : public QWidget {
    Q_OBJECT

public:
    enum Column {
        ColElement,
        ColGroup,
        ColMessage,
        ColLabel,
        ColSentence,
        ColMode,
        ColRange,
        ColCompare,
        ColCount
    };

    explicit TFormOverview(QWidget* parent = nullptr);

    // The rows of the configuration, in the language they were read in.
    void setRows(const korvane::message::ConfigurationSummary& rows, const QString& language);
    // The Compare column: one line per element ("" where both sides agree);
    // an empty list clears it and hides the column.
    void setComparison(const std::array<QString, 64>& lines);
    void clearComparison();
    // Captions, placeholder and column titles in the language.
    void Lokalisierung(const QString& language);
    // Marks the element's row as the current one without telling anybody.
    void showSelected(int element);
    // The element of the current row, -1 when none is.
    int currentElement() const;

    // What the user chose: a row (an element), or where a group or message
    // of a row is used (message empty for the group).
    std::function<void(int element)> elementChosen;
    std::function<void(const QString& group, const QString& message)> whereUsed;

    QLineEdit* EdOverviewFilter = nullptr;
    QTableView* TableOverview = nullptr;
    QLabel* LbOverviewCount = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyFilter();
    void updateCount();
    QString language_ = QStringLiteral("de");
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    bool quiet_ = false;  // while the row follows the map
    bool sized_ = false;  // the columns fit their contents once
};

// Where a group or message is used: one entry per configuration and
// element; Enter or a double click (or the button) goes there.
class TFormWhereUsed : public QWidget {
    Q_OBJECT

public:
    explicit TFormWhereUsed(QWidget* parent = nullptr);
    // group and message name what was asked for (message empty: the group).
    void show(const QString& group, const QString& message, const std::vector<korvane::message::Use>& uses,
              const QString& language);
    std::function<void(const QString& configuration, int element)> goTo;
    // Title, note and buttons in the language; the list keeps its entries.
    void Lokalisierung(const QString& language);

    QListWidget* ListWhereUsed = nullptr;
    QLabel* LbWhereUsed = nullptr;
    QPushButton* BtWhereUsedGoTo = nullptr;
    QPushButton* BtWhereUsedClose = nullptr;

private:
    void goToCurrent();
    QString group_;
    QString message_;
    int count_ = 0;
};
